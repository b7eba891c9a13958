// Faults of the system and hostile notes folders: each case says what the user
// sees (the code and message of the error, which the save paths answer with
// their own message and the note window shows in the error report) and checks
// that nothing else on disk changed: no note lost or cut short, no file left
// over, no permission, owner or extended attribute changed.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Everything about one entry under a folder that a store operation could
// change, but its bytes, which are kept apart.
struct Entry {
    std::string kind;  // file, folder, link -> target, other
    std::string meta;  // mode, owner, extended attributes
    std::string bytes; // of a file up to 4 MiB; the size of a larger one
};

std::string extendedAttributesOf(const fs::path &path)
{
    std::string result;
    std::vector<char> names(65536);
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; size > 0 && at < size;
         at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char *name = names.data() + at;
        std::vector<char> value(65536);
        const ssize_t length = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        result +=
            std::string(" ") + name + '=' + std::string(value.data(), std::max<ssize_t>(length, 0));
    }
    return result;
}

std::map<std::string, Entry> snapshotOf(const fs::path &root)
{
    std::map<std::string, Entry> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path &path = it->path();
        struct stat info {};
        ::lstat(path.c_str(), &info);
        Entry entry;
        std::ostringstream meta;
        meta << std::oct << (info.st_mode & 07777) << std::dec << ' ' << info.st_uid << ':'
             << info.st_gid << extendedAttributesOf(path);
        entry.meta = meta.str();
        if (S_ISLNK(info.st_mode)) {
            entry.kind = "link -> " + fs::read_symlink(path).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = "folder";
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = "file";
            if (info.st_size <= (4 << 20)) {
                std::ifstream file(path, std::ios::binary);
                std::ostringstream bytes;
                bytes << file.rdbuf();
                entry.bytes = bytes.str();
            } else {
                entry.bytes = "size " + std::to_string(info.st_size);
            }
        } else {
            entry.kind = "other";
        }
        entries[path.lexically_relative(root).string()] = entry;
    }
    return entries;
}

// The differences between two snapshots, one per line; `mayChange` are the
// files whose bytes the case means to change (or create).
std::string differences(const std::map<std::string, Entry> &before,
                        const std::map<std::string, Entry> &after,
                        const std::set<std::string> &mayChange)
{
    std::string result;
    for (const auto &[name, entry] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            result += name + " is gone\n";
            continue;
        }
        if (now->second.kind != entry.kind)
            result += name + ": " + entry.kind + " became " + now->second.kind + '\n';
        if (now->second.meta != entry.meta)
            result += name + ": " + entry.meta + " became " + now->second.meta + '\n';
        if (now->second.bytes != entry.bytes && !mayChange.contains(name))
            result += name + ": its bytes changed\n";
    }
    for (const auto &[name, entry] : after) {
        if (!before.contains(name) && !mayChange.contains(name))
            result += name + " is new (" + entry.kind + ")\n";
    }
    return result;
}

class FaultTest;

// Between what the user sees and the differences on disk.
constexpr char kApart = '\x1f';

struct FaultCase {
    const char *name;
    // Sets the notes folder up; returns why the case cannot run here, or "".
    std::function<std::string(FaultTest &)> prepare;
    // Does what the user does; returns what the user sees.
    std::function<std::string(FaultTest &)> act;
    std::string sees;
    std::set<std::string> mayChange = {};
};

void PrintTo(const FaultCase &tested, std::ostream *out)
{
    *out << tested.name;
}

class FaultTest : public NotesFolderTest, public ::testing::WithParamInterface<FaultCase> {
public:
    using NotesFolderTest::bytesOf;
    using NotesFolderTest::folder;
    using NotesFolderTest::loadedText;
    using NotesFolderTest::notesPath;
    using NotesFolderTest::put;
    using NotesFolderTest::root;

    std::string save(const std::string &title, const std::string &text)
    {
        return outcomeOf(
            [&] { store::WriteNoteFile(folder(), title, text, store::keepingNothing); });
    }

    // What the note window shows: the error, or the text that was read.
    std::string read(const std::string &title)
    {
        std::string text;
        const std::string outcome = outcomeOf([&] { text = loadedText(title); });
        return outcome == "ok" ? "reads " + text : outcome;
    }

    std::string remove(const std::string &title)
    {
        return outcomeOf([&] { deleteNote(folder(), title); });
    }

    // What the main window's list shows, its rows joined by ", ".
    std::string list()
    {
        std::string rows;
        for (const std::string &title : store::ListNoteTitles(folder()).strings())
            rows += (rows.empty() ? "" : ", ") + title;
        return "lists " + rows;
    }

    // The notes folder on a small file system of its own, mounted in a private
    // mount namespace of the case's process, so that nothing stays mounted.
    std::string mountSmallFileSystem()
    {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("no private mount namespace: ") + std::strerror(errno);
        fs::create_directories(notesPath());
        if (::mount("tmpfs", notesPath().c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return {};
    }

    // A disk that is full after a few KiB: a small file system of its own, or
    // where nothing can be mounted, a file size limit in its place.
    void fillDiskEarly()
    {
        if (mountSmallFileSystem().empty())
            return;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    // For the cases that meet permissions as an ordinary user.
    std::string openForUnprivileged()
    {
        return openToUnprivileged(notesPath(), root().parent_path());
    }
};

std::string disposableText(char letter, std::size_t size)
{
    return std::string(size, letter);
}

// The other program of a case, holding a lease on a note while the case acts.
std::unique_ptr<LeaseHolder> leaseHolder;

// The note, relative to the notes folder with '/' between names, whose full
// path is `length` bytes long: folder names of 200 bytes down to it.
std::string notePathOfLength(FaultTest &t, std::size_t length)
{
    const std::size_t base = t.notesPath().string().size() + 1;
    const std::string name = "a.txt";
    std::string relative;
    while (base + relative.size() + 210 < length)
        relative += std::string(200, 'd') + '/';
    return relative + std::string(length - base - relative.size() - 1 - name.size(), 'e') + '/'
           + name;
}

std::string titleOf(std::string relative)
{
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative.substr(0, relative.size() - 4);
}

// The longest path Linux takes, 4095 bytes and the terminating NUL.
constexpr std::size_t kLongestPath = 4095;

// The outcomes of steps taken one after the other (a braced list is evaluated
// in order, unlike the operands of +).
std::string steps(std::initializer_list<std::string> outcomes)
{
    std::string result;
    for (const std::string &outcome : outcomes)
        result += (result.empty() ? "" : "; ") + outcome;
    return result;
}

const std::vector<FaultCase> kFaultCases = {
    {"DiskFull",
     [](FaultTest &t) {
         t.fillDiskEarly();
         t.put("a.txt", "oud\r\n");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.save("a", disposableText('n', 1 << 20)), t.read("a")});
     },
     "code 101 Disk Full; reads oud\r\n"},
    {"ReadOnlyFileSystem",
     [](FaultTest &t) {
         std::string why = t.mountSmallFileSystem();
         t.put("a.txt", "oud\r\n");
         if (why.empty()
             && ::mount(nullptr, t.notesPath().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                    != 0)
             why = std::string("cannot remount read-only: ") + std::strerror(errno);
         return why;
     },
     [](FaultTest &t) {
         return steps({t.save("a", "nieuw"), t.save("b", "nieuw"), t.read("a")});
     },
     "code 150 Unknown Run-Time error : 150; code 150 Unknown Run-Time error : 150; reads oud\r\n"},
    {"ReadOnlyNoteAsAUser",
     [](FaultTest &t) {
         const std::string why = t.openForUnprivileged();
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return why;
     },
     [](FaultTest &t) {
         return steps({asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "a", "nieuw", store::keepingNothing);
                       }),
                       asUnprivileged([&] { deleteNote(t.folder(), "a"); })});
     },
     "code 5 Access denied; ok"},
    {"ReadOnlyFolderAsAUser",
     [](FaultTest &t) {
         const std::string why = t.openForUnprivileged();
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt", fs::perms::all);
         fs::permissions(t.notesPath(), fs::perms::all
                                            & ~(fs::perms::owner_write | fs::perms::group_write
                                                | fs::perms::others_write));
         return why;
     },
     [](FaultTest &t) {
         return steps({asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "a", "nieuw", store::keepingNothing);
                       }),
                       asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "b", "nieuw", store::keepingNothing);
                       }),
                       asUnprivileged([&] { deleteNote(t.folder(), "a"); })});
     },
     "code 5 Access denied; code 5 Access denied; ok"},
    {"PipeNamedLikeANote",
     [](FaultTest &t) {
         fs::create_directories(t.notesPath());
         ::mkfifo((t.notesPath() / "a.txt").c_str(), 0666);
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.read("a"), t.save("a", "nieuw")});
     },
     "code 5 Access denied; code 5 Access denied"},
    {"FolderNamedLikeANote",
     [](FaultTest &t) {
         t.put("a.txt/");
         t.put("a.txt/b.txt", "binnen\r\n");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.read("a"), t.save("a", "nieuw"), t.remove("a")});
     },
     "code 5 Access denied; code 5 Access denied; ok"},
    // The link leads to the file a save would create: a save creates it.
    {"DanglingLinkNamedLikeANote",
     [](FaultTest &t) {
         fs::create_directories(t.notesPath());
         fs::create_symlink("nergens.txt", t.notesPath() / "a.txt");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.read("a"), t.save("a", "nieuw"), t.read("a")});
     },
     "code 2 File not found; ok; reads nieuw\r\n",
     {"Zimrel/nergens.txt"}},
    // Someone put the link there: the note is the file it leads to, and a
    // save changes that file and keeps the link.
    {"LinkToAFileOutsideTheFolder",
     [](FaultTest &t) {
         fs::create_directories(t.notesPath());
         fs::create_directories(t.root() / "elders");
         std::ofstream(t.root() / "elders" / "doel.txt") << "oud\r\n";
         fs::create_symlink("../elders/doel.txt", t.notesPath() / "a.txt");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.read("a"), t.save("a", "nieuw"), t.read("a")});
     },
     "reads oud\r\n; ok; reads nieuw\r\n",
     {"elders/doel.txt"}},
    // Reading would take all memory and a quarter of a minute: refused at once.
    {"SparseNoteOf2GiB",
     [](FaultTest &t) {
         t.put("a.txt", "");
         fs::resize_file(t.notesPath() / "a.txt", std::uintmax_t{2} << 30);
         return std::string();
     },
     [](FaultTest &t) {
         int lines = 0;
         const std::string seen = outcomeOf([&] {
             store::ReadNoteLines(t.folder(), "a", [&lines](std::string_view) { ++lines; });
         });
         return seen + ", lines shown " + std::to_string(lines);
     },
     "code 8 Unknown Run-Time error : 008, lines shown 0"},
    // 20 MB of bare line ends: twenty million empty lines, far more than the
    // note window can hold. Refused with the first line past the limit; the
    // lines before it never reach the text area.
    {"TwentyMillionEmptyLines",
     [](FaultTest &t) {
         t.put("a.txt", std::string(20'000'000, '\n'));
         return std::string();
     },
     [](FaultTest &t) {
         int lines = 0;
         const std::string seen = outcomeOf([&] {
             store::ReadNoteLines(t.folder(), "a", [&lines](std::string_view) { ++lines; });
         });
         return seen + (lines < 20'000'000 ? ", not all lines read" : ", all lines read");
     },
     "code 8 Unknown Run-Time error : 008, not all lines read"},
    // Reading would never end; a save would have to replace a device.
    {"NoteLinkedToDevZero",
     [](FaultTest &t) {
         fs::create_directories(t.notesPath());
         fs::create_symlink("/dev/zero", t.notesPath() / "a.txt");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.read("a"), t.save("a", "nieuw")});
     },
     "code 5 Access denied; code 5 Access denied"},
    // Named users keep their rights, and the owning group gains none: the
    // access control list and its mask come along with the new text.
    {"NoteWithAnAccessControlList",
     [](FaultTest &t) {
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
         const std::string command = "setfacl -m u:nobody:r,g::rw,m::r "
                                     + (t.notesPath() / "a.txt").string() + " 2>/dev/null";
         if (std::system(command.c_str()) != 0)
             return std::string("setfacl cannot set an access control list here");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.save("a", "nieuw"), t.read("a")});
     },
     "ok; reads nieuw\r\n",
     {"Zimrel/a.txt"}},
    // Paths that no title can take (a drive's name at the start) lead into
    // "Werk" before its own name does; its notes are still listed under
    // "Werk", and a note saved there shows up.
    {"LinkNamedLikeADrive",
     [](FaultTest &t) {
         t.put("Werk/a.txt");
         fs::create_directory_symlink("Werk", t.notesPath() / "C:");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.list(), t.save("Werk\\b", "nieuw"), t.list()});
     },
     "lists Werk\\a; ok; lists Werk\\b, Werk\\a",
     {"Zimrel/Werk/b.txt"}},
    {"FolderNamedLikeADriveLinkingBack",
     [](FaultTest &t) {
         t.put("Werk/a.txt");
         t.put("D:oud/c.txt");
         fs::create_directory_symlink("../Werk", t.notesPath() / "D:oud" / "terug");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.list(), t.save("Werk\\b", "nieuw"), t.list()});
     },
     "lists Werk\\a; ok; lists Werk\\b, Werk\\a",
     {"Zimrel/Werk/b.txt"}},
    // The later save wins; neither fails, and nothing is mixed or left over.
    {"TwoProcessesSavingOneNote",
     [](FaultTest &t) {
         t.put("a.txt", "oud\r\n");
         return std::string();
     },
     [](FaultTest &t) {
         const std::string one = disposableText('1', 100000);
         const std::string two = disposableText('2', 300);
         pid_t writers[2];
         for (int i = 0; i < 2; ++i) {
             writers[i] = ::fork();
             if (writers[i] == 0) {
                 for (int save = 0; save < 100; ++save) {
                     if (t.save("a", i == 0 ? one : two) != "ok")
                         ::_exit(1);
                 }
                 ::_exit(0);
             }
         }
         std::string seen;
         for (pid_t writer : writers) {
             int status = 0;
             ::waitpid(writer, &status, 0);
             seen += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "saved; " : "failed; ";
         }
         const std::string bytes = t.bytesOf("a.txt");
         return seen
                + (bytes == one + "\r\n" || bytes == two + "\r\n" ? "one whole text" : "mixed");
     },
     "saved; saved; one whole text",
     {"Zimrel/a.txt"}},
    // Root may write anything; a note without a write bit stays read-only all
    // the same, as a read-only file does on Windows.
    {"ReadOnlyNoteAsRoot",
     [](FaultTest &t) {
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return ::geteuid() == 0 ? std::string() : std::string("not run as root");
     },
     [](FaultTest &t) {
         return steps({t.save("a", "nieuw"), t.remove("a"), t.read("a")});
     },
     "code 5 Access denied; ok; reads oud\r\n"},
    // The owner's note, shared with a group that may write it: saved by a
    // member, it stays the owner's, with its group and mode.
    {"SharedNoteOfAnotherUser",
     [](FaultTest &t) {
         const std::string why = t.openForUnprivileged();
         const passwd *nobody = ::getpwnam("nobody");
         if (nobody == nullptr)
             return std::string("no user nobody");
         t.put("a.txt", "oud\r\n");
         if (::chown((t.notesPath() / "a.txt").c_str(), 0, nobody->pw_gid) != 0)
             return std::string("cannot give the note to nobody's group");
         fs::permissions(t.notesPath() / "a.txt", fs::perms::owner_read | fs::perms::owner_write
                                                      | fs::perms::group_read
                                                      | fs::perms::group_write);
         return why;
     },
     [](FaultTest &t) {
         return steps({asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "a", "nieuw", store::keepingNothing);
                       }),
                       t.read("a")});
     },
     "ok; reads nieuw\r\n",
     {"Zimrel/a.txt"}},
    // A new file in the folder would get the folder's default access control
    // list: a note without a list of its own gains no reader by a save.
    {"FolderWithADefaultAccessControlList",
     [](FaultTest &t) {
         const std::string why = t.openForUnprivileged();
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         const std::string command =
             "setfacl -d -m u:nobody:rw " + t.notesPath().string() + " 2>/dev/null";
         if (std::system(command.c_str()) != 0)
             return std::string("setfacl cannot set a default access control list here");
         return why;
     },
     [](FaultTest &t) {
         return steps(
             {t.save("a", "nieuw"), asUnprivileged([&] { t.loadedText("a"); }), t.read("a")});
     },
     "ok; code 5 Access denied; reads nieuw\r\n",
     {"Zimrel/a.txt"}},
    // Another name of the note (a hard link) follows it.
    {"NoteWithASecondName",
     [](FaultTest &t) {
         t.put("a.txt", "oud\r\n");
         fs::create_hard_link(t.notesPath() / "a.txt", t.notesPath() / "b.txt");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.save("a", "nieuw"), t.read("b"),
                       std::to_string(fs::hard_link_count(t.notesPath() / "a.txt")) + " names"});
     },
     "ok; reads nieuw\r\n; 2 names",
     {"Zimrel/a.txt", "Zimrel/b.txt"}},
    // Written in place and the disk fills: the note gets its old bytes back.
    {"DiskFullSavingInPlace",
     [](FaultTest &t) {
         t.fillDiskEarly();
         t.put("a.txt", "oud\r\n");
         fs::create_hard_link(t.notesPath() / "a.txt", t.notesPath() / "b.txt");
         return std::string();
     },
     [](FaultTest &t) {
         return steps({t.save("a", disposableText('n', 1 << 20)), t.read("a"), t.read("b")});
     },
     "code 101 Disk Full; reads oud\r\n; reads oud\r\n"},
    // A file server caching the note for its client holds a lease on it:
    // reading goes on, and a save finds the note in use.
    {"NoteLeasedByAnotherProgram",
     [](FaultTest &t) {
         t.put("a.txt", "oud\r\n");
         leaseHolder = std::make_unique<LeaseHolder>(t.notesPath() / "a.txt", F_RDLCK, false);
         return leaseHolder->failure();
     },
     [](FaultTest &t) {
         const std::string seen = steps({t.read("a"), t.save("a", "nieuw")});
         leaseHolder.reset();
         return seen;
     },
     "reads oud\r\n; code 5 Access denied"},
    // A folder that may be written but not listed still takes notes.
    {"WriteOnlyFolderAsAUser",
     [](FaultTest &t) {
         const std::string why = t.openForUnprivileged();
         t.put("a.txt", "oud\r\n");
         fs::permissions(t.notesPath() / "a.txt", fs::perms::all);
         fs::permissions(t.notesPath(),
                         fs::perms::all & ~(fs::perms::group_read | fs::perms::others_read));
         return why;
     },
     [](FaultTest &t) {
         return steps({asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "a", "nieuw", store::keepingNothing);
                       }),
                       asUnprivileged([&] {
                           store::WriteNoteFile(t.folder(), "b", "nieuw", store::keepingNothing);
                       }),
                       t.read("a"), t.read("b")});
     },
     "ok; ok; reads nieuw\r\n; reads nieuw\r\n",
     {"Zimrel/a.txt", "Zimrel/b.txt"}},
    // The longest path the system takes: what can be read can be saved.
    {"NoteWithTheLongestPath",
     [](FaultTest &t) {
         t.put(notePathOfLength(t, kLongestPath), "oud\r\n");
         return std::string();
     },
     [](FaultTest &t) {
         const std::string title = titleOf(notePathOfLength(t, kLongestPath));
         return steps({t.read(title), t.save(title, "nieuw"), t.read(title), t.save(title, "oud")});
     },
     "reads oud\r\n; ok; reads nieuw\r\n; ok"},
};

TEST_P(FaultTest, UserSeesTheErrorAndNothingElseChanges)
{
    const FaultCase &tested = GetParam();
    // The whole case runs in a child: its mounts, limits and users stay there.
    const std::string result = inChild([&]() -> std::string {
        const std::string why = tested.prepare(*this);
        if (!why.empty())
            return "skip: " + why;
        const auto before = snapshotOf(root());
        const std::string seen = tested.act(*this);
        return seen + kApart + differences(before, snapshotOf(root()), tested.mayChange);
    });
    if (result.starts_with("skip: "))
        GTEST_SKIP() << result.substr(6);
    const std::size_t end = result.find(kApart);
    EXPECT_EQ(result.substr(0, end), tested.sees);
    EXPECT_EQ(end == std::string::npos ? "no outcome" : result.substr(end + 1), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

#endif
