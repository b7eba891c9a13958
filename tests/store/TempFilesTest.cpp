// The temporary files of saves on a folder that other machines, boots or PID
// namespaces may share: a leftover goes only when it is certainly dead, and
// the folder is looked through once per run, not at every save.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".zimrel-";

// The id of a process that is gone.
std::string goneProcess()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return std::to_string(gone);
}

// Sets a file's modification time `age` in the past (a link's own).
void makeOld(const fs::path &path, std::chrono::hours age)
{
    const auto then = std::chrono::system_clock::now() - age;
    const auto seconds = std::chrono::system_clock::to_time_t(then);
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class TempFilesTest : public NotesFolderTest {
protected:
    void SetUp() override
    {
        writer_ = writerSeenIn(root() / "proef");
        ASSERT_EQ(writer_.size(), 16u);
    }

    // What this process's temporary files name as their writer: this machine,
    // boot and PID namespace. Read off the name a save in `probe` gives its
    // temporary file, ".zimrel-W-PID-N.tmp".
    static std::string writerSeenIn(const fs::path &probe)
    {
        fs::create_directories(probe);
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, probe.c_str(), IN_CREATE) < 0)
            return "no inotify";
        store::WriteNoteFile(probe.string() + "/", "proef", "x", store::keepingNothing);
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        ::close(watch);
        const std::string suffix = '-' + std::to_string(::getpid()) + "-";
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const std::string_view name = event->len > 0 ? event->name : "";
            if (name.starts_with(kPrefix) && name.ends_with(".tmp")
                && name.substr(kPrefix.size() + 16).starts_with(suffix))
                return std::string(name.substr(kPrefix.size(), 16));
        }
        return "no temporary file seen";
    }

    std::string writer_;
};

// Only what is certainly dead goes: ours (this machine, boot and namespace)
// whose process is gone. Another machine's or namespace's may be a save in
// progress, however old its modification time: a note exchanged into a
// hidden name carries its own over, so only the change time, which the
// system sets, may tell its age. A name that is not ours exactly, a folder
// or a link is never touched.
TEST_F(TempFilesTest, FirstSaveRemovesOnlyCertainlyDeadLeftovers)
{
    const std::string gone = goneProcess();
    std::string other = writer_;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {".zimrel-" + writer_ + "-" + gone + "-0.tmp", false, true},  // ours, gone
        {".zimrel-" + writer_ + "-1-0.tmp",            false, false}, // ours, running
        {".zimrel-" + writer_ + "-" + self + "-9.tmp", false, false}, // this process's
        {".zimrel-" + other + "-" + gone + "-0.tmp",   false, false}, // another writer's
        {".zimrel-" + other + "-" + gone + "-1.tmp",   true,  false}, // modified long ago
        {".zimrel-" + gone + "-0-123.tmp",             false, false}, // an earlier version's
        {".zimrel-" + gone + "-1-123.tmp",             true,  false},
        // Not our names, however old.
        {".zimrel-" + writer_ + "-" + gone + "-0.tmp.txt",        true, false},
        {"zimrel-" + writer_ + "-" + gone + "-0.tmp",             true, false},
        {".zimrel-" + writer_ + "-" + gone + ".tmp",              true, false},
        {".zimrel-" + writer_ + "-x-0.tmp",                       true, false},
        {".zimrel-" + writer_.substr(1) + "-" + gone + "-0.tmp",  true, false},
        {".zimrel-" + writer_ + "-" + gone + "-0-1.tmp",          true, false},
        {"notitie.txt",                                           true, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        put(c.name, "half");
        if (c.old)
            makeOld(notesPath() / c.name, std::chrono::hours(25));
    }
    const std::string folderName = ".zimrel-" + writer_ + "-" + gone + "-2.tmp";
    const std::string linkName = ".zimrel-" + writer_ + "-" + gone + "-3.tmp";
    put(folderName + "/");
    fs::create_symlink("notitie.txt", notesPath() / linkName);
    makeOld(notesPath() / folderName, std::chrono::hours(25));
    makeOld(notesPath() / linkName, std::chrono::hours(25));

    store::WriteNoteFile(folder(), "nieuw", "tekst", store::keepingNothing);

    const std::set<std::string> names = namesIn();
    for (const Case &c : cases)
        EXPECT_EQ(names.contains(c.name), !c.removed) << c.name;
    EXPECT_TRUE(names.contains(folderName));
    EXPECT_TRUE(names.contains(linkName));
    EXPECT_EQ(bytesOf("notitie.txt"), "half");
    EXPECT_EQ(bytesOf("nieuw.txt"), "tekst\r\n");
}

// A dead leftover that may hold a note's version (a note swapped out or
// moved aside, named after it) is compared with what stands at the note's
// name: the same bytes go, other bytes (or no note at all) are kept as a
// version of that note, listed. One whose note's name was drawn, and that no
// name of the folder draws any more, is judged against the note being saved.
TEST_F(TempFilesTest, DeadLeftoverOfANoteIsJudgedAgainstIt)
{
    const std::string gone = goneProcess();
    const std::string of = ".zimrel-" + writer_ + "-" + gone + "-";
    put("plan.txt", "oud\r\n");
    put("a.txt", "a\r\n");
    put(of + "0-plan.txt.tmp", "oud\r\n");
    put(of + "1-plan.txt.tmp", "van de telefoon\r\n");
    put(of + "2-weg-en-weer.txt.tmp", "weg\r\n");
    put(of + "3-#0123456789abcdef.tmp", "onbekend\r\n");
    // A note's extension in any case, as the listing takes it.
    put(of + "4-Rapport.TXT.tmp", "rapport\r\n");
    store::NoteStamp loaded;
    std::string text;
    store::ReadNoteFile(folder(), "a", text, loaded);
    EXPECT_EQ(inChild([&] {
                  return outcomeOf(
                      [&] { store::WriteNoteFile(folder(), "a", "b", loaded, "conflict"); });
              }),
              "ok");
    std::map<std::string, std::string> kept;
    for (const std::string &name : namesIn()) {
        if (name != "plan.txt" && name != "a.txt" && !name.starts_with("."))
            kept[name.substr(0, name.find(" ("))] = bytesOf(name);
    }
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"plan", "van de telefoon\r\n"},
                                                        {"weg-en-weer", "weg\r\n"},
                                                        {"Rapport", "rapport\r\n"},
                                                        {"a", "onbekend\r\n"}}));
    EXPECT_EQ(bytesOf("plan.txt"), "oud\r\n");
    for (const std::string &name : namesIn())
        EXPECT_FALSE(name.starts_with(".")) << name;
}

// Runs `work` with a small ext4 of its own mounted at `at`, in a mount
// namespace of a child process: `prepare` fills it, and each name of `aged`
// is then given a change time two days past (which only the file system's
// own tools can set), before `work` runs on it. Returns what `work` returns,
// or "skip: ..." where it cannot be done here.
std::string onAgedFileSystem(const fs::path &at, const std::function<void()> &prepare,
                             const std::vector<std::string> &aged,
                             const std::function<std::string()> &work)
{
    return inChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: no private mount namespace: ") + std::strerror(errno);
        const fs::path image = at.parent_path() / "aged.img";
        fs::create_directories(at);
        const std::string mount =
            "mount -o loop '" + image.string() + "' '" + at.string() + "' >/dev/null 2>&1";
        if (std::system(
                ("mkfs.ext4 -q -F '" + image.string() + "' 8M >/dev/null 2>&1 && " + mount).c_str())
            != 0)
            return "skip: cannot make and mount a small ext4";
        prepare();
        if (std::system(("umount '" + at.string() + "'").c_str()) != 0)
            return "umount failed";
        for (const std::string &name : aged) {
            const std::string command = "debugfs -w -R 'sif \"/" + name
                                        + "\" ctime 20200101000000' '" + image.string()
                                        + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                return "skip: cannot set a change time with debugfs";
        }
        if (std::system(mount.c_str()) != 0)
            return "mount failed";
        return work();
    });
}

// What earlier versions left under their hidden names (".zimrel-PID-N-CLOCK
// .tmp") tells neither its note nor whether it ever held one: once dead by
// the change time the system set, it is judged against the note being saved,
// never removed for its age alone. One named a day ago or less is left
// alone: an earlier version's save may be running.
TEST_F(TempFilesTest, EarlierVersionsLeftoversAreJudgedOnceDead)
{
    const std::string gone = goneProcess();
    const std::string same = ".zimrel-" + gone + "-0-123.tmp";
    const std::string other = ".zimrel-" + gone + "-1-123.tmp";
    const std::string recent = ".zimrel-" + gone + "-2-123.tmp";
    std::set<std::string> names;
    std::string keptBytes;
    const std::string outcome = onAgedFileSystem(
        notesPath(),
        [&] {
            put("a.txt", "a\r\n");
            put(same, "a\r\n");
            put(other, "van toen\r\n");
            put(recent, "bezig\r\n");
        },
        {same, other},
        [&] {
            store::NoteStamp loaded;
            std::string text;
            store::ReadNoteFile(folder(), "a", text, loaded);
            const std::string saved =
                outcomeOf([&] { store::WriteNoteFile(folder(), "a", "b", loaded, "conflict"); });
            std::string listed;
            for (const std::string &name : namesIn())
                if (name != "lost+found")
                    listed += name + (name.starts_with("a (") ? "=" + bytesOf(name) : "") + "\n";
            return saved + "\n" + listed;
        });
    if (outcome.starts_with("skip: "))
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_TRUE(std::regex_search(outcome, std::regex("^ok\n")));
    EXPECT_TRUE(
        std::regex_search(outcome, std::regex("\na \\(conflict [^)]*\\)\\.txt=van toen\r\n")))
        << outcome;
    EXPECT_EQ(outcome.find(same), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find(other), std::string::npos) << outcome;
    EXPECT_NE(outcome.find(recent), std::string::npos) << outcome;
}

// Looking through a folder of many notes costs more than a save: it is done
// at the first save into each folder in a run of the program, and a later
// save of the same run leaves a leftover that appeared meanwhile alone.
TEST_F(TempFilesTest, LeftoversAreLookedForOncePerFolderInEachRun)
{
    const std::string leftover = ".zimrel-" + writer_ + "-" + goneProcess() + "-0.tmp";
    store::WriteNoteFile(folder(), "a", "een", store::keepingNothing);
    put(leftover, "half");
    put("sub/" + leftover, "half");

    store::WriteNoteFile(folder(), "a", "twee", store::keepingNothing);
    EXPECT_TRUE(namesIn().contains(leftover));

    // Another folder, and the same one in the next run (a process of its own).
    store::WriteNoteFile(folder(), "sub\\b", "een", store::keepingNothing);
    EXPECT_EQ(namesIn("sub"), std::set<std::string>{"b.txt"});
    EXPECT_EQ(inChild([&] {
                  return outcomeOf(
                      [&] { store::WriteNoteFile(folder(), "a", "drie", store::keepingNothing); });
              }),
              "ok");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(bytesOf("a.txt"), "drie\r\n");
}

// Makes the kernel refuse nameless files (O_TMPFILE) to this process, as a
// file system without them does: every save then gives its temporary file a
// name from the start. False where this cannot be done here.
bool refuseNamelessFiles()
{
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    constexpr unsigned kNameless = O_TMPFILE & ~O_DIRECTORY;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // The flags' low half (both architectures are little-endian).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kNameless, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Runs `work` as a process of a new PID namespace whose id there is
// `wantedPid` (the namespace's first process, 1, starts it), and returns what
// it wrote; "skip: ..." where no namespace can be made.
std::string inNewPidNamespace(pid_t wantedPid, const std::function<std::string()> &work)
{
    return inChild([&]() -> std::string {
        if (::unshare(CLONE_NEWPID) != 0)
            return std::string("skip: no PID namespace: ") + std::strerror(errno);
        // The namespace's first process: it takes the ids below wantedPid and
        // waits for the one that works.
        const std::string outcome = inChild([&]() -> std::string {
            for (pid_t next = 2; next < wantedPid; ++next) {
                const pid_t filler = ::fork();
                if (filler == 0)
                    ::_exit(0);
                ::waitpid(filler, nullptr, 0);
            }
            return inChild([&]() -> std::string {
                if (::getpid() != wantedPid)
                    return "skip: process " + std::to_string(::getpid()) + " in the namespace";
                return work();
            });
        });
        return outcome;
    });
}

// Two runs of the program saving into one folder from two PID namespaces, on
// a file system without nameless files: each sees the other's temporary
// files, named with a process id that is gone in its own namespace (or is
// another process there). No save may fail and no text may be lost.
TEST_F(TempFilesTest, RunsInTwoPidNamespacesKeepEachOthersSaves)
{
    constexpr int kSaves = 400;
    fs::create_directories(notesPath());
    const auto saver = [&](const std::string &title) {
        return [this, title]() -> std::string {
            if (!refuseNamelessFiles())
                return "skip: cannot refuse nameless files here";
            for (int save = 0; save < kSaves; ++save) {
                const std::string text = title + ' ' + std::to_string(save);
                const std::string outcome = outcomeOf(
                    [&] { store::WriteNoteFile(folder(), title, text, store::keepingNothing); });
                if (outcome != "ok")
                    return "save " + std::to_string(save) + " of " + title + ": " + outcome;
                if (loadedText(title) != text + "\r\n")
                    return "save " + std::to_string(save) + " of " + title + " lost its text";
            }
            return std::string("ok");
        };
    };
    // Two savers at once, with ids that mean nothing in the other namespace.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(channel[0]);
        const std::string outcome = inNewPidNamespace(2, saver("a"));
        const ssize_t written = ::write(channel[1], outcome.data(), outcome.size());
        ::_exit(written == ssize_t(outcome.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string outcomes[2];
    outcomes[1] = inNewPidNamespace(3, saver("b"));
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcomes[0].append(buffer, std::size_t(got));
    ::close(channel[0]);
    ::waitpid(first, nullptr, 0);
    if (outcomes[1].starts_with("skip: "))
        GTEST_SKIP() << outcomes[1].substr(6);
    EXPECT_EQ(outcomes[0], "ok");
    EXPECT_EQ(outcomes[1], "ok");
    EXPECT_EQ(bytesOf("a.txt"), "a " + std::to_string(kSaves - 1) + "\r\n");
    EXPECT_EQ(bytesOf("b.txt"), "b " + std::to_string(kSaves - 1) + "\r\n");
}

} // namespace

#endif
