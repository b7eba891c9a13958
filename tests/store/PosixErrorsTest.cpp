// The system's errors on POSIX as the codes of the run-time error table: those a
// real call meets here (a lease, limits, a loop of links) and, by their
// numbers, the rest.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"
#include "store/os/PosixErrors.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <exception>

namespace fs = std::filesystem;

namespace {

class PosixErrorsTest : public NotesFolderTest {};

// Another program's lease on a note: one that gives it up when asked is
// waited for; one that keeps it keeps the note in use (code 5), for reading
// under a write lease and for saving under any lease.
TEST_F(PosixErrorsTest, LeasedNoteIsInUseUntilTheOtherProgramLetsGo)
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
                       store::WriteNoteFile(folder(), "a", "nieuw", store::keepingNothing);
                   });
        }
        EXPECT_EQ(seen, c.sees);
        EXPECT_EQ(bytesOf("a.txt"), c.bytes);
        EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
    }
}

// Also where the note is written in place (it has a second name): the limit
// is met part-way, and the old bytes go back.
TEST_F(PosixErrorsTest, FileSizeLimitIsDiskFullAndKeepsTheOldNote)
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
                                     store::keepingNothing);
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

TEST_F(PosixErrorsTest, NoFileHandleLeftIsTooManyOpenFiles)
{
    put("a.txt", "oud\r\n");
    const std::string outcome = inChild([&] {
        const std::string read = outcomeWithoutFileHandles([&] { loadedText("a"); });
        const std::string saved = outcomeWithoutFileHandles(
            [&] { store::WriteNoteFile(folder(), "a", "nieuw", store::keepingNothing); });
        return read + ", " + saved;
    });
    EXPECT_EQ(outcome, "code 4 Too many open files, code 4 Too many open files");
    EXPECT_EQ(bytesOf("a.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

// A system error without a code of its own in the table carries the Windows
// error that means the same: here a name the system cannot resolve.
TEST_F(PosixErrorsTest, LinkLoopIsAnUnknownRunTimeError)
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

} // namespace

#endif
