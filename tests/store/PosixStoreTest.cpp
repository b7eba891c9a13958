// Cases that need POSIX: permissions, limits, links, names Windows cannot hold,
// and the notes folder's fallbacks. Faults and hostile folders that the user
// meets are in FaultTest.cpp.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"
#include "store/os/PosixErrors.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::perms permissionsOf(const fs::path &path)
{
    return fs::status(path).permissions();
}

class PosixStoreTest : public NotesFolderTest {};

// Cases that meet file permissions as an ordinary user would.
class UnprivilegedStoreTest : public PosixStoreTest {
protected:
    void SetUp() override
    {
        const std::string why = openToUnprivileged(notesPath(), root().parent_path());
        if (!why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(UnprivilegedStoreTest, UnreadableNoteIsAccessDenied)
{
    put("a.txt", "geheim");
    fs::permissions(notesPath() / "a.txt", fs::perms::owner_write);

    EXPECT_EQ(asUnprivileged([&] { loadedText("a"); }), "code 5 Access denied");
}

// Where the new file cannot get exactly what the note has (a security
// attribute needs a privilege to set; only root gives a file to another
// owner), the note is written in place: it keeps its owner, mode and
// attributes, and nothing is left beside it.
TEST_F(UnprivilegedStoreTest, WhatCannotBeCarriedOverIsWrittenInPlace)
{
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    put("eigen.txt", "oud");
    put("vreemd.txt", "oud");
    const fs::path own = notesPath() / "eigen.txt";
    const fs::path foreign = notesPath() / "vreemd.txt";
    const fs::perms ownMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                              | fs::perms::others_read;
    fs::permissions(own, ownMode);
    ASSERT_EQ(::chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    if (::setxattr(own.c_str(), "security.zimrel", "x", 1, 0) != 0)
        GTEST_SKIP() << "no security attributes here: " << std::strerror(errno);
    const fs::perms foreignMode = fs::perms::owner_read | fs::perms::owner_write
                                  | fs::perms::group_read | fs::perms::group_write
                                  | fs::perms::others_read | fs::perms::others_write;
    fs::permissions(foreign, foreignMode);

    EXPECT_EQ(asUnprivileged([&] {
                  store::WriteNoteFile(folder(), "eigen", "nieuw", store::overWhateverIsThere);
              }),
              "ok");
    EXPECT_EQ(asUnprivileged([&] {
                  store::WriteNoteFile(folder(), "vreemd", "nieuw", store::overWhateverIsThere);
              }),
              "ok");
    EXPECT_EQ(permissionsOf(own), ownMode);
    EXPECT_EQ(permissionsOf(foreign), foreignMode);
    struct stat info {};
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    ASSERT_EQ(::stat(foreign.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    char value[8] = {};
    EXPECT_EQ(::getxattr(own.c_str(), "security.zimrel", value, sizeof value), 1);
    EXPECT_EQ(bytesOf("eigen.txt"), "nieuw\r\n");
    EXPECT_EQ(bytesOf("vreemd.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"eigen.txt", "vreemd.txt"}));
}

// Another program's lease on a note: one that gives it up when asked is
// waited for; one that keeps it keeps the note in use (code 5), for reading
// under a write lease and for saving under any lease.
TEST_F(PosixStoreTest, LeasedNoteIsInUseUntilTheOtherProgramLetsGo)
{
    struct Case {
        const char *name;
        int leaseType;
        bool letsGo;
        const char *sees;
        const char *bytes;
    };
    const Case cases[] = {
        {"write lease kept", F_WRLCK, false, "code 5 Access denied; code 5 Access denied", "oud"},
        {"write lease given up", F_WRLCK, true, "ok; ok", "nieuw\r\n"},
        {"read lease given up", F_RDLCK, true, "ok; ok", "nieuw\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put("a.txt", "oud");
        std::string seen;
        {
            const LeaseHolder holder(notesPath() / "a.txt", c.leaseType, c.letsGo);
            if (!holder.failure().empty())
                GTEST_SKIP() << holder.failure();
            seen = outcomeOf([&] { loadedText("a"); }) + "; " + outcomeOf([&] {
                       store::WriteNoteFile(folder(), "a", "nieuw", store::overWhateverIsThere);
                   });
        }
        EXPECT_EQ(seen, c.sees);
        EXPECT_EQ(bytesOf("a.txt"), c.bytes);
        EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
    }
}

// Also where the note is written in place (it has a second name): the limit
// is met part-way, and the old bytes go back.
TEST_F(PosixStoreTest, FileSizeLimitIsDiskFullAndKeepsTheOldNote)
{
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "in place" : "replaced");
        put("a.txt", "oud\r\n");
        if (secondName)
            fs::create_hard_link(notesPath() / "a.txt", notesPath() / "b.txt");
        const std::string outcome = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return outcomeOf([&] {
                store::WriteNoteFile(folder(), "a", std::string(100000, 'n'),
                                     store::overWhateverIsThere);
            });
        });
        EXPECT_EQ(outcome, "code 101 Disk Full");
        EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
        EXPECT_EQ(fs::hard_link_count(notesPath() / "a.txt"), secondName ? 2u : 1u);
        EXPECT_EQ(namesIn().size(), secondName ? 2u : 1u);
    }
}

// Runs `action` with no file descriptor to spare, and gives them back before
// anything looks at what it threw: UndefinedBehaviorSanitizer's vptr check
// reads an object through a pipe of its own, and without descriptors it could
// only report "invalid vptr" for every object.
std::string outcomeWithoutFileHandles(const std::function<void()> &action)
{
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    const rlimit none{0, old.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &none);
    std::exception_ptr thrown;
    try {
        action();
    } catch (...) {
        thrown = std::current_exception();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    return outcomeOf([&] {
        if (thrown)
            std::rethrow_exception(thrown);
    });
}

TEST_F(PosixStoreTest, NoFileHandleLeftIsTooManyOpenFiles)
{
    put("a.txt", "oud\r\n");
    const std::string outcome = inChild([&] {
        const std::string read = outcomeWithoutFileHandles([&] { loadedText("a"); });
        const std::string saved = outcomeWithoutFileHandles(
            [&] { store::WriteNoteFile(folder(), "a", "nieuw", store::overWhateverIsThere); });
        return read + ", " + saved;
    });
    EXPECT_EQ(outcome, "code 4 Too many open files, code 4 Too many open files");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

// A system error without a code of its own in the table carries the Windows
// error that means the same: here a name the system cannot resolve.
TEST_F(PosixStoreTest, LinkLoopIsAnUnknownRunTimeError)
{
    fs::create_directories(notesPath());
    fs::create_symlink("rond.txt", notesPath() / "rond.txt");
    try {
        loadedText("rond");
        FAIL() << "no error";
    } catch (const store::EInOutError &error) {
        EXPECT_EQ(error.code(), 1921);
        EXPECT_EQ(error.what(), std::string("Unknown Run-Time error : 1921"));
    }
}

// System errors to the codes and messages of the run-time error table, for
// the errors no test here can provoke with a real call. No code is an error
// number passed on: EIO is 5 and ENOEXEC 8, which would read as named codes.
struct ErrnoCase {
    const char *name;
    int error;
    const char *path;
    int code;
    const char *message;
};

void PrintTo(const ErrnoCase &c, std::ostream *out)
{
    *out << c.name;
}

class PosixErrorCode : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(PosixErrorCode, MapsToTheRunTimeErrorTable)
{
    const ErrnoCase &c = GetParam();
    try {
        store::os::throwForErrno(c.error, c.path);
        FAIL() << "nothing thrown";
    } catch (const store::EInOutError &error) {
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

const ErrnoCase kErrnoCases[] = {
    {"FileMissing", ENOENT, "/a.txt", 2, "File not found"},
    {"FolderMissing", ENOENT, "/zimrel-geen-map/a.txt", 3, "Invalid filename"},
    {"NotAFolder", ENOTDIR, "/a.txt", 3, "Invalid filename"},
    {"NameTooLong", ENAMETOOLONG, "/a.txt", 3, "Invalid filename"},
    {"TooManyOpenFiles", ENFILE, "/a.txt", 4, "Too many open files"},
    {"NoPermission", EPERM, "/a.txt", 5, "Access denied"},
    {"Busy", ETXTBSY, "/a.txt", 5, "Access denied"},
    {"NoMemory", ENOMEM, "/a.txt", 8, "Unknown Run-Time error : 008"},
    {"Quota", EDQUOT, "/a.txt", 101, "Disk Full"},
    {"FileTooLarge", EFBIG, "/a.txt", 101, "Disk Full"},
    {"ReadOnlyFileSystem", EROFS, "/a.txt", 150, "Unknown Run-Time error : 150"},
    {"NoMedium", ENOMEDIUM, "/a.txt", 152, "Unknown Run-Time error : 152"},
    {"InputOutput", EIO, "/a.txt", 1117, "Unknown Run-Time error : 1117"},
    {"NameNotUtf8", EILSEQ, "/a.txt", 123, "Unknown Run-Time error : 123"},
    {"StaleFileHandle", ESTALE, "/a.txt", 64, "Unknown Run-Time error : 064"},
    {"NoCloserWord", ENOEXEC, "/a.txt", 162, "Unknown Run-Time error : 162"},
};

INSTANTIATE_TEST_SUITE_P(Table, PosixErrorCode, ::testing::ValuesIn(kErrnoCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PosixStoreTest, SaveKeepsThePermissionsOfTheNote)
{
    put("a.txt", "oud");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(notesPath() / "a.txt", mode);
    store::WriteNoteFile(folder(), "a", "nieuw", store::overWhateverIsThere);
    EXPECT_EQ(permissionsOf(notesPath() / "a.txt"), mode);
    EXPECT_EQ(bytesOf("a.txt"), "nieuw\r\n");
}

TEST_F(PosixStoreTest, NoteThatIsALinkStaysALink)
{
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "doel.txt") << "oud";
    put("a.txt");
    fs::create_symlink("../elders/doel.txt", notesPath() / "link.txt");

    store::WriteNoteFile(folder(), "link", "nieuw", store::overWhateverIsThere);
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
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"a\\b"});
}

TEST_F(PosixStoreTest, LinkToAFolderIsListedLikeAFolder)
{
    fs::create_directories(notesPath());
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "plan.txt") << "plan";
    fs::create_directory_symlink("../elders", notesPath() / "alias");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"alias\\plan"});
    EXPECT_EQ(loadedText("alias\\plan"), "plan\r\n");
}

// Names that differ only in letter case keep one order on every run: the
// first byte that differs decides.
TEST_F(PosixStoreTest, NamesEqualButForCaseListInByteOrder)
{
    for (const char *name : {"b.txt", "B.txt", "aB.txt", "Ab.txt", "ab c.txt", "Ab.txtx.txt"})
        put(name);
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(),
              (std::vector<std::string>{"b", "B", "Ab.txtx", "aB", "Ab", "ab c"}));
}

TEST_F(PosixStoreTest, NamesNoTitleCanOpenAreNotListed)
{
    put("a\\b.txt");
    put("map\\in/c.txt");
    put("C:x.txt");
    put("ok.txt");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"ok"});
}

// The listing never enters a hidden folder, so no title may lead into one:
// a note saved there would never be listed.
TEST_F(PosixStoreTest, TitleInAHiddenFolderIsRefused)
{
    put(".verborgen/a.txt", "oud");
    EXPECT_EQ(errorCodeOf([&] { loadedText(".verborgen\\a"); }), 3);
    EXPECT_EQ(errorCodeOf([&] {
                  store::WriteNoteFile(folder(), ".verborgen/a", "x", store::overWhateverIsThere);
              }),
              3);
    EXPECT_EQ(errorCodeOf([&] { deleteNote(folder(), ".verborgen\\a"); }), 3);
    EXPECT_EQ(bytesOf(".verborgen/a.txt"), "oud");
}

TEST_F(PosixStoreTest, ExactExtensionWinsOverOtherCases)
{
    put("Report.txt", "klein");
    put("Report.TXT", "groot");
    put("Memo.Txt", "gemengd");
    put("Memo.TXT", "hoofdletters");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(),
              (std::vector<std::string>{"Report", "Memo"}));
    EXPECT_EQ(loadedText("Report"), "klein\r\n");
    // Without the exact name the first in listing order is the note.
    EXPECT_EQ(loadedText("Memo"), "hoofdletters\r\n");
    store::WriteNoteFile(folder(), "Memo", "nieuw", store::overWhateverIsThere);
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
        const std::string outcome = outcomeOf(
            [&] { store::WriteNoteFile(notes, "Eerste", "hallo", store::overWhateverIsThere); });
        if (*c.made == '\0') {
            // The variable's folder must exist; the save fails and makes nothing.
            EXPECT_EQ(outcome, "code 3 Invalid filename");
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
        EXPECT_EQ(fs::status(base / "thuis").permissions(), fs::status(root()).permissions());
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
    EXPECT_EQ(
        outcomeOf([&] { store::WriteNoteFile(elsewhere, "x", "y", store::overWhateverIsThere); }),
        "code 3 Invalid filename");
    EXPECT_FALSE(fs::exists(root() / "ergens"));
    EXPECT_FALSE(fs::exists(root() / "data"));
}

} // namespace

#endif
