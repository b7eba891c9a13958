// Cases that need POSIX: permissions, full and read-only file systems, links,
// names Windows cannot hold, and the notes folder's fallbacks.
#ifndef _WIN32

#include "NotesFolderTest.h"

#include "store/NoteStore.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// What an operation did, as one line: "ok", "code 5", or another failure.
std::string outcomeOf(const std::function<void()> &action)
{
    try {
        action();
        return "ok";
    } catch (const store::EInOutError &error) {
        return "code " + std::to_string(error.code());
    } catch (const std::exception &error) {
        return std::string("exception ") + error.what();
    }
}

// Runs `work` in a forked child and returns the line it produced. Whatever the
// child changes about its process (user, limits, mounts) stays in the child.
std::string inChild(const std::function<std::string()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            result = work();
        } catch (...) {
            result = "child failed";
        }
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// Root ignores file permissions: drop to an unprivileged user to meet them.
// Returns an empty string on success, else why it could not.
std::string becomeUnprivileged()
{
    if (::geteuid() != 0)
        return {};
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return "no user nobody";
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
        || ::setuid(nobody->pw_uid) != 0)
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    return {};
}

std::string asUnprivileged(const std::function<void()> &action)
{
    return inChild([&] {
        const std::string failed = becomeUnprivileged();
        return failed.empty() ? outcomeOf(action) : failed;
    });
}

fs::perms permissionsOf(const fs::path &path) { return fs::status(path).permissions(); }

class PosixStoreTest : public NotesFolderTest {};

// Cases that meet file permissions as an ordinary user would.
class UnprivilegedStoreTest : public PosixStoreTest {
protected:
    void SetUp() override
    {
        fs::create_directories(notesPath());
        for (fs::path p = notesPath(); p != root().parent_path(); p = p.parent_path())
            fs::permissions(p, fs::perms::all);
        // The system's temporary folder may lie where the unprivileged user
        // cannot go; that says nothing about the store.
        const std::string reach = inChild([&]() -> std::string {
            const std::string failed = becomeUnprivileged();
            if (!failed.empty())
                return failed;
            if (::access(notesPath().c_str(), W_OK | X_OK) != 0)
                return "cannot reach " + notesPath().string();
            return "ok";
        });
        if (reach != "ok")
            GTEST_SKIP() << reach;
    }
};

TEST_F(UnprivilegedStoreTest, ReadOnlyNoteRefusesTheSaveAndStaysUntouched)
{
    put("a.txt", "oud\r\n");
    fs::permissions(notesPath() / "a.txt", fs::perms::owner_read | fs::perms::group_read
                                               | fs::perms::others_read);

    EXPECT_EQ(asUnprivileged([&] { store::WriteNoteFile(folder(), "a", "nieuw"); }), "code 5");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

TEST_F(UnprivilegedStoreTest, ReadOnlyFolderRefusesTheSaveAndStaysUntouched)
{
    put("a.txt", "oud\r\n");
    fs::permissions(notesPath() / "a.txt", fs::perms::all);
    fs::permissions(notesPath(), fs::perms::owner_read | fs::perms::owner_exec
                                     | fs::perms::others_read | fs::perms::others_exec
                                     | fs::perms::group_read | fs::perms::group_exec);

    EXPECT_EQ(asUnprivileged([&] { store::WriteNoteFile(folder(), "a", "nieuw"); }), "code 5");
    EXPECT_EQ(asUnprivileged([&] { store::WriteNoteFile(folder(), "b", "nieuw"); }), "code 5");
    EXPECT_EQ(asUnprivileged([&] { store::DeleteNoteFile(folder(), "a"); }), "ok");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

TEST_F(UnprivilegedStoreTest, UnreadableNoteIsAccessDenied)
{
    put("a.txt", "geheim");
    fs::permissions(notesPath() / "a.txt", fs::perms::owner_write);

    EXPECT_EQ(asUnprivileged([&] { loadedText("a"); }), "code 5");
}

TEST_F(PosixStoreTest, FileSizeLimitIsDiskFullAndKeepsTheOldNote)
{
    put("a.txt", "oud\r\n");
    const std::string outcome = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return outcomeOf(
            [&] { store::WriteNoteFile(folder(), "a", std::string(100000, 'n')); });
    });
    EXPECT_EQ(outcome, "code 101");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

// A small file system of its own, mounted in a private mount namespace of a
// child, so that nothing stays mounted whatever happens.
TEST_F(PosixStoreTest, FullAndReadOnlyFileSystem)
{
    const std::string outcome = inChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: no private mount namespace: ") + std::strerror(errno);
        fs::create_directories(notesPath());
        if (::mount("tmpfs", notesPath().c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);

        std::string steps;
        steps += outcomeOf([&] { store::WriteNoteFile(folder(), "a", "oud"); });
        steps += ", " + outcomeOf([&] {
            store::WriteNoteFile(folder(), "a", std::string(1 << 20, 'n'));
        });
        steps += ", " + bytesOf("a.txt") + std::to_string(namesIn().size());
        ::mount(nullptr, notesPath().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        steps += ", " + outcomeOf([&] { store::WriteNoteFile(folder(), "a", "nieuw"); });
        steps += ", " + bytesOf("a.txt");
        return steps;
    });
    if (outcome.starts_with("skip: "))
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "ok, code 101, oud\r\n1, code 150, oud\r\n");
}

TEST_F(PosixStoreTest, NoFileHandleLeftIsTooManyOpenFiles)
{
    put("a.txt", "oud\r\n");
    const std::string outcome = inChild([&] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_NOFILE, &none);
        return outcomeOf([&] { loadedText("a"); }) + ", "
            + outcomeOf([&] { store::WriteNoteFile(folder(), "a", "nieuw"); });
    });
    EXPECT_EQ(outcome, "code 4, code 4");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

// A system error without a name of its own keeps its number.
TEST_F(PosixStoreTest, LinkLoopIsAnUnknownRunTimeError)
{
    fs::create_directories(notesPath());
    fs::create_symlink("rond.txt", notesPath() / "rond.txt");
    try {
        loadedText("rond");
        FAIL() << "no error";
    } catch (const store::EInOutError &error) {
        EXPECT_EQ(error.code(), ELOOP);
        EXPECT_EQ(error.what(), store::EInOutError::unknownMessageFor(ELOOP));
    }
}

TEST_F(PosixStoreTest, SaveKeepsThePermissionsOfTheNote)
{
    put("a.txt", "oud");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(notesPath() / "a.txt", mode);
    store::WriteNoteFile(folder(), "a", "nieuw");
    EXPECT_EQ(permissionsOf(notesPath() / "a.txt"), mode);
    EXPECT_EQ(bytesOf("a.txt"), "nieuw\r\n");
}

TEST_F(PosixStoreTest, NoteThatIsALinkStaysALink)
{
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "doel.txt") << "oud";
    put("a.txt");
    fs::create_symlink("../elders/doel.txt", notesPath() / "link.txt");

    store::WriteNoteFile(folder(), "link", "nieuw");
    EXPECT_TRUE(fs::is_symlink(notesPath() / "link.txt"));
    EXPECT_EQ(bytesOf("../elders/doel.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"a.txt", "link.txt"}));
    EXPECT_EQ(namesIn("../elders"), std::set<std::string>{"doel.txt"});
    EXPECT_EQ(loadedText("link"), "nieuw\r\n");
}

TEST_F(PosixStoreTest, LinksBackUpTheTreeAreNotEnteredAgain)
{
    put("a/b.txt");
    fs::create_directory_symlink("..", notesPath() / "a" / "terug");
    fs::create_directory_symlink(".", notesPath() / "a" / "zelf");
    fs::create_directory_symlink(notesPath(), notesPath() / "a" / "wortel");
    EXPECT_EQ(store::ListNoteTitles(folder()), std::vector<std::string>{"a\\b"});
}

TEST_F(PosixStoreTest, LinkToAFolderIsListedLikeAFolder)
{
    fs::create_directories(notesPath());
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "plan.txt") << "plan";
    fs::create_directory_symlink("../elders", notesPath() / "alias");
    EXPECT_EQ(store::ListNoteTitles(folder()), std::vector<std::string>{"alias\\plan"});
    EXPECT_EQ(loadedText("alias\\plan"), "plan\r\n");
}

// Names that differ only in letter case keep one order on every run: the
// first byte that differs decides.
TEST_F(PosixStoreTest, NamesEqualButForCaseListInByteOrder)
{
    for (const char *name : {"b.txt", "B.txt", "aB.txt", "Ab.txt", "ab c.txt", "Ab.txtx.txt"})
        put(name);
    EXPECT_EQ(store::ListNoteTitles(folder()),
              (std::vector<std::string>{"b", "B", "Ab.txtx", "aB", "Ab", "ab c"}));
}

TEST_F(PosixStoreTest, NamesNoTitleCanOpenAreNotListed)
{
    put("a\\b.txt");
    put("map\\in/c.txt");
    put("C:x.txt");
    put("ok.txt");
    EXPECT_EQ(store::ListNoteTitles(folder()), std::vector<std::string>{"ok"});
}

TEST_F(PosixStoreTest, ExactExtensionWinsOverOtherCases)
{
    put("Report.txt", "klein");
    put("Report.TXT", "groot");
    put("Memo.Txt", "gemengd");
    put("Memo.TXT", "hoofdletters");
    EXPECT_EQ(store::ListNoteTitles(folder()), (std::vector<std::string>{"Report", "Memo"}));
    EXPECT_EQ(loadedText("Report"), "klein\r\n");
    // Without the exact name the first in listing order is the note.
    EXPECT_EQ(loadedText("Memo"), "hoofdletters\r\n");
    store::WriteNoteFile(folder(), "Memo", "nieuw");
    EXPECT_EQ(bytesOf("Memo.TXT"), "nieuw\r\n");
    EXPECT_EQ(bytesOf("Memo.Txt"), "gemengd");
}

TEST_F(PosixStoreTest, LocalAppDataNameInAnyCase)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv lower("localappdata", nullptr);
    ScopedEnv mixed("LocalAppData", "/gedeeld/lokaal");
    EXPECT_EQ(store::GetNotesFolder(), "/gedeeld/lokaal/Zimrel/");
}

TEST_F(PosixStoreTest, WithoutLocalAppDataTheUsersDataFolder)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv home("HOME", "/home/iemand");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/iemand/");
        EXPECT_EQ(store::GetNotesFolder(), "/data/iemand/Zimrel/");
    }
    {
        ScopedEnv relative("XDG_DATA_HOME", "relatief");
        EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
    ScopedEnv empty("LOCALAPPDATA", "");
    EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
}

// A new account has no data folder yet: the first save makes it, with every
// missing folder on the way for the user only, and then the notes folder. A
// folder that "localappdata" names is never made: only the notes folder in it.
TEST_F(PosixStoreTest, FirstSaveMakesTheMissingDataFolder)
{
    struct Case {
        const char *name;
        const char *localAppData; // under root(), or none
        const char *dataHome;     // under root(), or none
        const char *home;         // under root()
        const char *made;         // the folders the save must make, under root()
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", nullptr, "data/van/iemand", "thuis", "data data/van data/van/iemand"},
        {"home folder", nullptr, nullptr, "thuis", "thuis/.local thuis/.local/share"},
        {"empty localappdata", "", nullptr, "thuis", "thuis/.local thuis/.local/share"},
        {"localappdata", "lokaal", "data", "thuis", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = root() / c.name;
        fs::create_directories(base / "thuis");
        const std::string localAppData =
            c.localAppData && *c.localAppData ? (base / c.localAppData).string() : "";
        ScopedEnv upper("LOCALAPPDATA", nullptr);
        ScopedEnv lower("localappdata", c.localAppData ? localAppData.c_str() : nullptr);
        const std::string dataHome = c.dataHome ? (base / c.dataHome).string() : std::string();
        ScopedEnv data("XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr);
        ScopedEnv home("HOME", (base / c.home).string().c_str());

        const std::string notes = store::GetNotesFolder();
        const std::string outcome =
            outcomeOf([&] { store::WriteNoteFile(notes, "Eerste", "hallo"); });
        if (*c.made == '\0') {
            // The variable's folder must exist; the save fails and makes nothing.
            EXPECT_EQ(outcome, "code 3");
            EXPECT_FALSE(fs::exists(base / c.localAppData));
            continue;
        }
        ASSERT_EQ(outcome, "ok");
        std::ifstream file(notes + "Eerste.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "hallo\r\n");
        std::istringstream made(c.made);
        for (std::string folder; made >> folder;) {
            const fs::perms mode = fs::status(base / folder).permissions();
            EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_all) << folder;
        }
        // The home folder was there already and keeps its mode.
        EXPECT_EQ(fs::status(base / "thuis").permissions(),
                  fs::status(root()).permissions());
    }
}

// Only the notes folder of the data folder is made with its parents: any other
// folder handed to a save is made one level deep, as ever.
TEST_F(PosixStoreTest, OtherFoldersAreMadeOneLevelDeep)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv lower("localappdata", nullptr);
    const std::string dataHome = (root() / "data").string();
    ScopedEnv data("XDG_DATA_HOME", dataHome.c_str());
    const std::string elsewhere = (root() / "ergens" / "Zimrel").string() + "/";
    EXPECT_EQ(outcomeOf([&] { store::WriteNoteFile(elsewhere, "x", "y"); }), "code 3");
    EXPECT_FALSE(fs::exists(root() / "ergens"));
    EXPECT_FALSE(fs::exists(root() / "data"));
}

} // namespace

#endif
