// Another program changes a note between its load and its save or deletion:
// its bytes are kept as a note of their own, and an unchanged note costs
// nothing more than before.
#include "NotesFolderTest.h"

#include "store/NoteStore.h"
#include "store/core/ByteDigest.h"
#include "store/core/NoteCost.h"

#ifndef _WIN32
#include "PosixProcess.h"

#include <sys/stat.h>
#endif

#include <chrono>
#include <ctime>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kLabel[] = "conflict";

// Runs a change as another program would make it: in a process of its own
// where the system has processes to spare.
void byAnotherProcess(const std::function<void()> &change)
{
#ifdef _WIN32
    change();
#else
    ASSERT_EQ(inChild([&] {
                  change();
                  return std::string("done");
              }),
              "done");
#endif
}

void writeFile(const fs::path &path, const std::string &bytes, std::ios::openmode mode = {})
{
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << bytes;
}

// The ways another program changes a note's file; whether the change left
// other bytes in it.
struct OutsideChange {
    const char *name;
    const char *bytes; // what the file holds afterwards
    bool otherBytes;
    void (*make)(const fs::path &file, const std::string &bytes);
};

void PrintTo(const OutsideChange &change, std::ostream *out)
{
    *out << change.name;
}

void replaceByRename(const fs::path &file, const std::string &bytes)
{
    const fs::path temp = file.parent_path() / ".sync-temp";
    writeFile(temp, bytes);
    fs::rename(temp, file);
}

void writeInPlace(const fs::path &file, const std::string &bytes)
{
    writeFile(file, bytes, std::ios::in); // in|out: the same file, not truncated
    fs::resize_file(file, bytes.size());
}

// Same size, and the modification time put back as it was: only the system's
// own change time (or the bytes) can tell.
void writeInPlaceKeepingTheTime(const fs::path &file, const std::string &bytes)
{
    const fs::file_time_type before = fs::last_write_time(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeInPlace(file, bytes);
    fs::last_write_time(file, before);
}

void touchOnly(const fs::path &file, const std::string &)
{
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
}

const OutsideChange kChanges[] = {
    {"ReplacedByRename", "van de telefoon\r\n", true, replaceByRename},
    {"WrittenInPlace", "ander en langer\r\n", true, writeInPlace},
    {"WrittenInPlaceSameSizeTimePutBack", "OUD\r\n", true, writeInPlaceKeepingTheTime},
    {"ReplacedBySameBytes", "oud\r\n", false, replaceByRename},
    {"TimeChangedOnly", "oud\r\n", false, touchOnly},
};

class OtherVersionTest : public NotesFolderTest {
protected:
    store::NoteStamp load(const std::string &title)
    {
        store::NoteStamp stamp;
        std::string text;
        store::ReadNoteFile(folder(), title, text, stamp);
        return stamp;
    }

    fs::path fileOf(const std::string &relative) const
    {
        return notesPath() / fs::path(relative).make_preferred();
    }

    // The names in the notes folder besides `except`.
    std::set<std::string> othersThan(const std::set<std::string> &except,
                                     const std::string &relative = "") const
    {
        std::set<std::string> names = namesIn(relative);
        for (const std::string &name : except)
            names.erase(name);
        return names;
    }
};

bool isKeptTitle(const std::string &title, const std::string &of)
{
    static const std::regex pattern(R"( \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)$)");
    return title.starts_with(of) && std::regex_match(title.substr(of.size()), pattern);
}

class OutsideChangeTest : public OtherVersionTest,
                          public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(OutsideChangeTest, SaveKeepsTheOtherBytesBesideTheNote)
{
    const OutsideChange &change = GetParam();
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");

    byAnotherProcess([&] { change.make(fileOf("Plan.txt"), change.bytes); });
    ASSERT_EQ(bytesOf("Plan.txt"), change.bytes);
    const std::string kept =
        store::WriteNoteFile(folder(), "Plan", "mijn tekst\r\n", loaded, kLabel);

    EXPECT_EQ(bytesOf("Plan.txt"), "mijn tekst\r\n");
    if (!change.otherBytes) {
        EXPECT_EQ(kept, "");
        EXPECT_EQ(namesIn(), std::set<std::string>{"Plan.txt"});
        return;
    }
    EXPECT_TRUE(isKeptTitle(kept, "Plan")) << kept;
    EXPECT_EQ(namesIn(), (std::set<std::string>{"Plan.txt", kept + ".txt"}));
    EXPECT_EQ(bytesOf(kept + ".txt"), change.bytes);
    const std::vector<std::string> titles = store::ListNoteTitles(folder()).strings();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), kept), 1);
}

// Deleting is the other way of doing away with the other program's text.
TEST_P(OutsideChangeTest, DeleteKeepsTheOtherBytes)
{
    const OutsideChange &change = GetParam();
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");

    byAnotherProcess([&] { change.make(fileOf("Plan.txt"), change.bytes); });
    const std::string kept = store::DeleteNoteFile(folder(), "Plan", loaded, kLabel);

    if (!change.otherBytes) {
        EXPECT_EQ(kept, "");
        EXPECT_TRUE(namesIn().empty());
        return;
    }
    EXPECT_TRUE(isKeptTitle(kept, "Plan")) << kept;
    EXPECT_EQ(namesIn(), std::set<std::string>{kept + ".txt"});
    EXPECT_EQ(bytesOf(kept + ".txt"), change.bytes);
}

INSTANTIATE_TEST_SUITE_P(Changes, OutsideChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OtherVersionTest, UnchangedFileKeepsNothingAndSavesTheSameBytes)
{
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");
    EXPECT_EQ(store::WriteNoteFile(folder(), "Plan", "nieuw\r\n", loaded, kLabel), "");
    EXPECT_EQ(namesIn(), std::set<std::string>{"Plan.txt"});
    EXPECT_EQ(bytesOf("Plan.txt"), "nieuw\r\n");
}

// Gone is not changed: there is nothing to keep, and the save makes the note anew.
TEST_F(OtherVersionTest, RemovedFileKeepsNothing)
{
    put("Werk/plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Werk\\plan");
    byAnotherProcess([&] { fs::remove(fileOf("Werk/plan.txt")); });
    EXPECT_EQ(store::DeleteNoteFile(folder(), "Werk\\plan", loaded, kLabel), "");
    EXPECT_EQ(namesIn("Werk"), std::set<std::string>{});
    EXPECT_EQ(store::WriteNoteFile(folder(), "Werk\\plan", "nieuw", loaded, kLabel), "");
    EXPECT_EQ(namesIn("Werk"), std::set<std::string>{"plan.txt"});
}

// A note made where nothing was loaded (a stamp as made) keeps whatever it
// meets, but for a file that holds nothing the save would lose: no bytes, or
// the very bytes it writes.
TEST_F(OtherVersionTest, StampOfNothingKeepsWhateverIsThere)
{
    store::NoteStamp nothing;
    EXPECT_EQ(store::WriteNoteFile(folder(), "Plan", "eerste", nothing, kLabel), "");
    store::NoteStamp other;
    const std::string kept = store::WriteNoteFile(folder(), "Plan", "tweede", other, kLabel);
    EXPECT_TRUE(isKeptTitle(kept, "Plan")) << kept;
    EXPECT_EQ(bytesOf(kept + ".txt"), "eerste\r\n");
    EXPECT_EQ(bytesOf("Plan.txt"), "tweede\r\n");
}

TEST_F(OtherVersionTest, NothingToLoseIsNotKept)
{
    struct Case {
        const char *there;
        const char *text;
        bool kept;
    };
    for (const Case &c : {Case{"", "tekst", false}, Case{"tekst\r\n", "tekst", false},
                          Case{"tekst\r\n", "tekst\r\n", false}, Case{"tekst", "tekst", true},
                          Case{"tekst\n", "tekst", true}, Case{"tekSt\r\n", "tekst", true}}) {
        SCOPED_TRACE(std::string(c.there) + " / " + c.text);
        put("Plan.txt", c.there);
        store::NoteStamp nothing;
        const std::string kept = store::WriteNoteFile(folder(), "Plan", c.text, nothing, kLabel);
        EXPECT_EQ(bytesOf("Plan.txt"), "tekst\r\n");
        if (c.kept) {
            EXPECT_TRUE(isKeptTitle(kept, "Plan")) << kept;
            EXPECT_EQ(bytesOf(kept + ".txt"), c.there);
            fs::remove(fileOf(kept + ".txt"));
        } else {
            EXPECT_EQ(kept, "");
        }
        EXPECT_EQ(namesIn(), std::set<std::string>{"Plan.txt"});
    }
}

// The same holds where the note was loaded and another program changed it:
// emptied, or given the very text the save writes.
TEST_F(OtherVersionTest, OutsideChangeToNothingToLoseIsNotKept)
{
    for (const char *change : {"", "mijn tekst\r\n"}) {
        SCOPED_TRACE(change);
        put("Plan.txt", "oud\r\n");
        store::NoteStamp loaded = load("Plan");
        byAnotherProcess([&] { replaceByRename(fileOf("Plan.txt"), change); });
        EXPECT_EQ(store::WriteNoteFile(folder(), "Plan", "mijn tekst", loaded, kLabel), "");
        EXPECT_EQ(namesIn(), std::set<std::string>{"Plan.txt"});
        EXPECT_EQ(bytesOf("Plan.txt"), "mijn tekst\r\n");
    }
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");
    byAnotherProcess([&] { replaceByRename(fileOf("Plan.txt"), ""); });
    EXPECT_EQ(store::DeleteNoteFile(folder(), "Plan", loaded, kLabel), "");
    EXPECT_TRUE(namesIn().empty());
}

// The note kept lies beside the note, in its folder, and is listed there.
TEST_F(OtherVersionTest, KeptNoteLiesInTheNotesOwnFolder)
{
    put("Werk/plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Werk\\plan");
    byAnotherProcess([&] { writeInPlace(fileOf("Werk/plan.txt"), "ander\r\n"); });
    const std::string kept = store::WriteNoteFile(folder(), "Werk\\plan", "mijn", loaded, kLabel);
    EXPECT_TRUE(isKeptTitle(kept, "Werk\\plan")) << kept;
    EXPECT_EQ(othersThan({"plan.txt"}, "Werk"), std::set<std::string>{kept.substr(5) + ".txt"});
    EXPECT_EQ(bytesOf("Werk/" + kept.substr(5) + ".txt"), "ander\r\n");
}

// A window that goes on holding the note after saving it meets its own save
// as no change, and each version of another program is kept once.
TEST_F(OtherVersionTest, EachVersionIsKeptOnce)
{
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");
    byAnotherProcess([&] { replaceByRename(fileOf("Plan.txt"), "eerste\r\n"); });
    const std::string first = store::WriteNoteFile(folder(), "Plan", "mijn 1", loaded, kLabel);
    ASSERT_NE(first, "");
    EXPECT_EQ(store::WriteNoteFile(folder(), "Plan", "mijn 2", loaded, kLabel), "");
    EXPECT_EQ(namesIn().size(), 2u);

    byAnotherProcess([&] { writeInPlace(fileOf("Plan.txt"), "tweede\r\n"); });
    const std::string second = store::WriteNoteFile(folder(), "Plan", "mijn 3", loaded, kLabel);
    ASSERT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_EQ(bytesOf(first + ".txt"), "eerste\r\n");
    EXPECT_EQ(bytesOf(second + ".txt"), "tweede\r\n");
    EXPECT_EQ(bytesOf("Plan.txt"), "mijn 3\r\n");
}

// Nothing is ever written over: a note of the name kept already stays, and
// the version gets the next number.
TEST_F(OtherVersionTest, ExistingNoteOfTheNameStays)
{
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");
    byAnotherProcess([&] { replaceByRename(fileOf("Plan.txt"), "ander\r\n"); });
    // Every second the call can fall in is taken already.
    const auto now = std::chrono::system_clock::now();
    std::set<std::string> taken{"Plan.txt"};
    for (int second = 0; second < 4; ++second) {
        const std::time_t at = std::chrono::system_clock::to_time_t(now) + second;
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", std::localtime(&at));
        const std::string name = std::string("Plan (conflict ") + text + ").txt";
        put(name, "van eerder\r\n");
        taken.insert(name);
    }

    const std::string kept = store::WriteNoteFile(folder(), "Plan", "mijn", loaded, kLabel);
    EXPECT_TRUE(kept.ends_with(" 2)")) << kept;
    EXPECT_TRUE(taken.contains(kept.substr(0, kept.size() - 3) + ").txt")) << kept;
    EXPECT_EQ(bytesOf(kept + ".txt"), "ander\r\n");
    taken.erase("Plan.txt");
    for (const std::string &name : taken)
        EXPECT_EQ(bytesOf(name), "van eerder\r\n") << name;
}

#ifndef _WIN32
// The other program's text is no more open to others as a note of its own
// than it was in the note.
TEST_F(OtherVersionTest, KeptNoteHasTheNotesAccess)
{
    put("Plan.txt", "oud\r\n");
    ASSERT_EQ(::chmod(fileOf("Plan.txt").c_str(), 0600), 0);
    store::NoteStamp loaded = load("Plan");
    byAnotherProcess([&] { writeInPlace(fileOf("Plan.txt"), "geheim\r\n"); });
    const mode_t mask = ::umask(0);
    const std::string kept = store::WriteNoteFile(folder(), "Plan", "mijn", loaded, kLabel);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(fileOf(kept + ".txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A title as long as a file name takes: the kept note's name is shortened so
// that it fits, and the save goes through, as the delete does.
TEST_F(OtherVersionTest, LongestTitleKeepsUnderAShortenedName)
{
    // The cut falls within the two bytes of the "é": the whole character goes.
    const std::string title =
        std::string(200, 'a') + std::string(19, 'b') + "\xC3\xA9" + std::string(29, 'c');
    ASSERT_EQ(title.size(), 250u);
    put(title + ".txt", "oud\r\n");
    store::NoteStamp loaded = load(title);
    byAnotherProcess([&] { writeInPlace(fileOf(title + ".txt"), "ander\r\n"); });
    const std::string kept = store::WriteNoteFile(folder(), title, "mijn", loaded, kLabel);
    ASSERT_TRUE(isKeptTitle(kept, kept.substr(0, kept.find(" (conflict")))) << kept;
    EXPECT_TRUE(title.starts_with(kept.substr(0, kept.find(" (conflict")))) << kept;
    EXPECT_EQ(kept.substr(0, kept.find(" (conflict")), title.substr(0, 219));
    EXPECT_EQ(bytesOf(kept + ".txt"), "ander\r\n");
    EXPECT_EQ(bytesOf(title + ".txt"), "mijn\r\n");

    byAnotherProcess([&] { writeInPlace(fileOf(title + ".txt"), "weer ander\r\n"); });
    const std::string second = store::DeleteNoteFile(folder(), title, loaded, kLabel);
    EXPECT_EQ(bytesOf(second + ".txt"), "weer ander\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{kept + ".txt", second + ".txt"}));
}

// Another program's version heavier than any note the window opens is kept
// by moving it: it is never read.
TEST_F(OtherVersionTest, HeavyVersionIsKeptByMovingIt)
{
    put("Plan.txt", "oud\r\n");
    store::NoteStamp loaded = load("Plan");
    const std::uintmax_t heavy = store::core::kMaxNoteWeight + 1;
    byAnotherProcess([&] { fs::resize_file(fileOf("Plan.txt"), heavy); });
    const std::string kept = store::WriteNoteFile(folder(), "Plan", "mijn", loaded, kLabel);
    EXPECT_EQ(fs::file_size(fileOf(kept + ".txt")), heavy);
    EXPECT_EQ(bytesOf("Plan.txt"), "mijn\r\n");
}

// A link that another program put in the note's place is its change: the
// link is kept as it is (under the kept name), and the file it leads to,
// outside the notes folder, is never written.
TEST_F(OtherVersionTest, LinkPutInTheNotesPlaceIsNeverFollowed)
{
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "save");
        fs::create_directories(root() / "elders");
        std::ofstream(root() / "elders" / "geheim.txt") << "van een ander";
        put("Plan.txt", "oud\r\n");
        store::NoteStamp loaded = load("Plan");
        byAnotherProcess([&] {
            fs::remove(fileOf("Plan.txt"));
            fs::create_symlink(root() / "elders" / "geheim.txt", fileOf("Plan.txt"));
        });
        const std::string kept =
            deleting ? store::DeleteNoteFile(folder(), "Plan", loaded, kLabel)
                     : store::WriteNoteFile(folder(), "Plan", "mijn", loaded, kLabel);
        EXPECT_EQ(bytesOf("../elders/geheim.txt"), "van een ander");
        EXPECT_TRUE(fs::is_symlink(fileOf(kept + ".txt"))) << kept;
        EXPECT_EQ(fs::read_symlink(fileOf(kept + ".txt")), root() / "elders" / "geheim.txt");
        if (deleting) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(fileOf("Plan.txt"))));
        } else {
            EXPECT_FALSE(fs::is_symlink(fileOf("Plan.txt")));
            EXPECT_EQ(bytesOf("Plan.txt"), "mijn\r\n");
        }
        fs::remove_all(notesPath());
        fs::remove_all(root() / "elders");
    }
}

// A link re-pointed since the load (at a file the user never opened as a
// note) is another program's change: kept as the link, under a kept name in
// the notes folder; the note's name becomes a plain file with the text, and
// the file the link now leads to is never written.
TEST_F(OtherVersionTest, LinkRePointedSinceTheLoadIsKeptAndNeverFollowed)
{
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "doel.txt") << "oud";
    std::ofstream(root() / "elders" / ".profiel") << "geheim";
    put("a.txt");
    fs::create_symlink("../elders/doel.txt", fileOf("link.txt"));
    store::NoteStamp loaded = load("link");
    fs::remove(fileOf("link.txt"));
    fs::create_symlink("../elders/.profiel", fileOf("link.txt"));

    const std::string kept = store::WriteNoteFile(folder(), "link", "nieuw", loaded, kLabel);

    std::ifstream profile(root() / "elders" / ".profiel");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(profile), {}), "geheim");
    EXPECT_FALSE(fs::is_symlink(fileOf("link.txt")));
    EXPECT_EQ(bytesOf("link.txt"), "nieuw\r\n");
    EXPECT_TRUE(isKeptTitle(kept, "link")) << kept;
    EXPECT_TRUE(fs::is_symlink(fileOf(kept + ".txt")));
    EXPECT_EQ(fs::read_symlink(fileOf(kept + ".txt")), "../elders/.profiel");
    EXPECT_EQ(bytesOf("../elders/doel.txt"), "oud");
}

// A note loaded through its link stays a link, and its target gets the text.
TEST_F(OtherVersionTest, NoteLoadedThroughALinkIsSavedThroughIt)
{
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "doel.txt") << "oud";
    put("a.txt");
    fs::create_symlink("../elders/doel.txt", fileOf("link.txt"));
    store::NoteStamp loaded = load("link");
    EXPECT_EQ(store::WriteNoteFile(folder(), "link", "nieuw", loaded, kLabel), "");
    EXPECT_TRUE(fs::is_symlink(fileOf("link.txt")));
    EXPECT_EQ(bytesOf("../elders/doel.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"a.txt", "link.txt"}));
}

// Another program's version of a note saved through its link is kept where
// the returned title points, in the notes folder, as a file of its own:
// nothing is left beside the link's target but the target itself, whichever
// way the target is saved (a new file in its place, or in place where it
// has another name).
TEST_F(OtherVersionTest, NoteSavedThroughItsLinkKeepsOtherVersionsInTheNotesFolder)
{
    for (const bool otherName : {false, true}) {
        SCOPED_TRACE(otherName ? "in place" : "replaced");
        const fs::path elders = root() / "elders";
        fs::create_directories(elders);
        std::ofstream(elders / "doel.txt") << "oud";
        fs::permissions(elders / "doel.txt", fs::perms::owner_read | fs::perms::owner_write);
        if (otherName)
            fs::create_hard_link(elders / "doel.txt", elders / "ook.txt");
        put("a.txt");
        fs::create_symlink("../elders/doel.txt", fileOf("link.txt"));
        store::NoteStamp loaded = load("link");
        byAnotherProcess([&] { writeFile(elders / "doel.txt", "van de telefoon"); });

        const std::string kept = store::WriteNoteFile(folder(), "link", "nieuw", loaded, kLabel);

        EXPECT_TRUE(isKeptTitle(kept, "link")) << kept;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fileOf(kept + ".txt"))));
        EXPECT_EQ(bytesOf(kept + ".txt"), "van de telefoon");
        // Whoever may read the target may read the version kept of it, no more.
        EXPECT_EQ(fs::status(fileOf(kept + ".txt")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(othersThan({"a.txt", "link.txt"}), std::set<std::string>{kept + ".txt"});
        EXPECT_TRUE(fs::is_symlink(fileOf("link.txt")));
        EXPECT_EQ(bytesOf("../elders/doel.txt"), "nieuw\r\n");
        std::set<std::string> besideTarget;
        for (const auto &entry : fs::directory_iterator(elders))
            besideTarget.insert(entry.path().filename().string());
        const std::set<std::string> targetsNames =
            otherName ? std::set<std::string>{"doel.txt", "ook.txt"}
                      : std::set<std::string>{"doel.txt"};
        EXPECT_EQ(besideTarget, targetsNames);
        fs::remove_all(notesPath());
        fs::remove_all(elders);
    }
}

// A folder of the title that another program swaps for a link after the
// load leads elsewhere than to where the note was loaded: nothing is saved
// or deleted through it, whatever stands there; a folder that was a link at
// the load and still leads to the same folder is saved through as before.
TEST_F(OtherVersionTest, FolderSwappedForALinkSinceTheLoadIsNeverWrittenThrough)
{
    const fs::path elders = root() / "elders";
    for (const bool deleting : {false, true}) {
        for (const bool noteThere : {false, true}) {
            SCOPED_TRACE(std::string(deleting ? "delete" : "save")
                         + (noteThere ? ", a note of the title there" : ""));
            fs::create_directories(elders);
            if (noteThere)
                std::ofstream(elders / "plan.txt") << "van een ander";
            put("Werk/plan.txt", "oud\r\n");
            store::NoteStamp loaded = load("Werk\\plan");
            byAnotherProcess([&] {
                fs::rename(fileOf("Werk"), root() / "bewaard");
                fs::create_symlink(elders, fileOf("Werk"));
            });
            if (deleting) {
                EXPECT_EQ(store::DeleteNoteFile(folder(), "Werk\\plan", loaded, kLabel), "");
            } else {
                EXPECT_EQ(errorCodeOf([&] {
                              store::WriteNoteFile(folder(), "Werk\\plan", "mijn", loaded, kLabel);
                          }),
                          int(store::IoError::AccessDenied));
            }
            std::set<std::string> there;
            for (const auto &entry : fs::directory_iterator(elders))
                there.insert(entry.path().filename().string());
            const std::set<std::string> before =
                noteThere ? std::set<std::string>{"plan.txt"} : std::set<std::string>{};
            EXPECT_EQ(there, before);
            if (noteThere) {
                std::ifstream file(elders / "plan.txt");
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "van een ander");
            }
            EXPECT_EQ(othersThan({"Werk"}), std::set<std::string>{});
            fs::remove_all(notesPath());
            fs::remove_all(elders);
            fs::remove_all(root() / "bewaard");
        }
    }
    // A link at the load: the note lies where it led, and still does.
    fs::create_directories(elders);
    std::ofstream(elders / "plan.txt") << "oud";
    put("a.txt");
    fs::create_symlink(elders, fileOf("Werk"));
    store::NoteStamp loaded = load("Werk\\plan");
    EXPECT_EQ(store::WriteNoteFile(folder(), "Werk\\plan", "mijn", loaded, kLabel), "");
    EXPECT_EQ(bytesOf("Werk/plan.txt"), "mijn\r\n");
    EXPECT_TRUE(fs::is_symlink(fileOf("Werk")));
}
#endif

TEST(ByteDigestTest, KnownValues)
{
    EXPECT_EQ(store::core::ByteDigest::of(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(store::core::ByteDigest::of("abc"), 0x44BC2CF5AD770999ull);
}

// However the bytes arrive in blocks, the digest is the same, and one changed
// byte anywhere changes it.
TEST(ByteDigestTest, SameForEveryCutDifferentForEveryChange)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    const std::uint64_t whole = store::core::ByteDigest::of(bytes);
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
        for (std::size_t second = first; second <= bytes.size(); second += 7) {
            store::core::ByteDigest digest;
            digest.add(std::string_view(bytes).substr(0, first));
            digest.add(std::string_view(bytes).substr(first, second - first));
            digest.add(std::string_view(bytes).substr(second));
            ASSERT_EQ(digest.value(), whole) << first << ' ' << second;
        }
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_NE(store::core::ByteDigest::of(changed), whole) << at;
        EXPECT_NE(store::core::ByteDigest::of(std::string_view(bytes).substr(0, at)), whole);
    }
}

} // namespace

// A user's notes named like the copy a save in place makes ("plan~",
// "plan~2"), with the very bytes of the note, are the user's: no save of
// "plan" takes them away, whichever way it goes, nor one beside the target
// of a note loaded through a link.
TEST_F(OtherVersionTest, UsersCopiesNamedLikeOursSurviveEverySave)
{
    struct Case {
        const char *name;
        bool hardLinked;
        bool throughALink;
    };
    const Case cases[] = {
        {"Replaced", false, false},
#ifndef _WIN32
        {"InPlace", true, false},
        {"ThroughALink", false, true},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = c.throughALink ? root() / "elders" : notesPath();
        fs::create_directories(home);
        fs::create_directories(notesPath());
        for (const char *name : {"plan.txt", "plan~.txt", "plan~2.txt"})
            writeFile(home / name, "oud\r\n");
#ifndef _WIN32
        if (c.hardLinked)
            fs::create_hard_link(home / "plan.txt", root() / "tweede.txt");
        if (c.throughALink)
            fs::create_symlink("../elders/plan.txt", fileOf("plan.txt"));
#endif
        store::NoteStamp loaded = load("plan");
        EXPECT_EQ(store::WriteNoteFile(folder(), "plan", "nieuw", loaded, kLabel), "");
        EXPECT_EQ(bytesOf("plan.txt"), "nieuw\r\n");
        for (const char *name : {"plan~.txt", "plan~2.txt"}) {
            ASSERT_TRUE(fs::exists(home / name)) << name;
            std::ifstream in(home / name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "oud\r\n");
        }
        EXPECT_EQ(store::DeleteNoteFile(folder(), "plan", loaded, kLabel), "");
        EXPECT_TRUE(fs::exists(home / "plan~.txt"));
        EXPECT_TRUE(fs::exists(home / "plan~2.txt"));
        fs::remove_all(notesPath());
        fs::remove_all(root() / "elders");
        fs::remove(root() / "tweede.txt");
    }
}
