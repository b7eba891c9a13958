// Environment, folders and deletion on POSIX systems.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/core/ByteDigest.h"
#include "store/core/LargeBuffers.h"
#include "store/os/Files.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixFileDescriptor.h"
#include "store/os/PosixLeases.h"
#include "store/os/PosixStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

extern char **environ;

namespace store::os {

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd *user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

bool leadsToFolder(int dirFd, const char *name, unsigned char type)
{
    if (type == DT_DIR)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(dirFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

struct FdCloser {
    void operator()(const int *fd) const { ::close(*fd); }
};

void addEntry(FolderEntries &entries, int dirFd, const char *name, unsigned char type)
{
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        return;
    const bool isFolder = leadsToFolder(dirFd, name, type);
    entries.add(name, isFolder, isFolder && name[0] == '.');
}

// Whether the open folder belongs to one of the kernel's own file systems
// (processes, devices, control files). Their folders hold no notes, some are
// huge or without end (every process's view of the whole tree), and reading
// some of their files has effects.
bool isSystemFolder([[maybe_unused]] int dirFd, [[maybe_unused]] const struct stat &folder)
{
#ifdef __linux__
    struct statfs system {};
    if (::fstatfs(dirFd, &system) != 0)
        return true;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
        return true;
    case TMPFS_MAGIC: {
        // The devices' file system says it is a tmpfs; it is the one mounted
        // on /dev, where the root's own file system does not reach.
        struct stat dev {
        }, root{};
        return ::stat("/dev", &dev) == 0 && folder.st_dev == dev.st_dev && ::stat("/", &root) == 0
               && dev.st_dev != root.st_dev;
    }
    default:
        return false;
    }
#else
    return false;
#endif
}

// How much one read takes at the most.
constexpr std::size_t kReadBlock = 1 << 20;
constexpr int kMaxLinkHops = 40;

// The folder that holds `path` (trailing separators ignored): "/" for a
// name at the root, "." for a bare name.
std::string parentOf(const std::string &path)
{
    const std::string whole = withoutTrailingSlashes(path);
    const std::size_t slash = whole.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : whole.substr(0, slash);
}

// A name made or removed in a folder is durable only once that folder is
// flushed (fsync of a new folder keeps its own entries, not its name in its
// parent). A folder that cannot be read is not flushed here.
void flushFolder(const std::string &folder) noexcept
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// mkdir, and where it made the folder, its name made durable.
void makeFolder(const std::string &path, mode_t mode) noexcept
{
    try {
        if (::mkdir(path.c_str(), mode) == 0)
            flushFolder(parentOf(path));
    } catch (...) {
        // Out of memory for the parent's path: the folder stays, as made.
    }
}

} // namespace

std::vector<std::string> environmentEntries()
{
    std::vector<std::string> entries;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::string fallbackDataFolder()
{
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return withoutTrailingSlashes(data);
    return withoutTrailingSlashes(homeFolder()) + "/.local/share";
}

bool listFolder(const std::string &path, FileId &id, FolderEntries &entries)
{
    entries.clear();
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const std::unique_ptr<const int, FdCloser> closer(&dirFd);
    struct stat info {};
    if (::fstat(dirFd, &info) != 0 || isSystemFolder(dirFd, info))
        return false;
    id =
        FileId{static_cast<std::uint64_t>(info.st_dev), 0, static_cast<std::uint64_t>(info.st_ino)};
    // The entries straight from the kernel, many per call: a folder of a
    // thousand notes takes one or two calls.
    constexpr std::size_t kBufferBytes = 64 * 1024;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    for (;;) {
        const ssize_t got = ::getdents64(dirFd, buffer.get(), kBufferBytes);
        if (got <= 0)
            break;
        // Room for the batch at least doubles: reserving just the batch's
        // share would copy every entry read so far on each batch, and a folder
        // of 200,000 notes takes hundreds of batches. A record takes more
        // bytes than its name, and at least 24.
        core::reserveLarge(entries.names, std::size_t(got), preferLargePages);
        core::reserveLarge(entries.entries, std::size_t(got) / 24, preferLargePages);
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer.get() + at);
            at += entry->d_reclen;
            addEntry(entries, dirFd, entry->d_name, entry->d_type);
        }
    }
    return true;
}

void preferLargePages([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the range; smaller buffers gain nothing.
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

bool entryExists(const std::string &path) noexcept
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool leadsToFolder(const std::string &path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void createFolder(const std::string &path) noexcept
{
    makeFolder(path, 0777);
}

void createDataFolder(const std::string &path) noexcept
{
    try {
        // Every folder from the root down; those that exist stay as they are.
        for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
            const std::string step = path.substr(0, end);
            if (!step.empty() && step.back() != '/')
                makeFolder(step, 0700);
            if (end == std::string::npos)
                break;
        }
    } catch (...) {
        // Out of memory: ignored like every other outcome; the save reports it.
    }
}

void readFile(const std::string &path, std::uint64_t maxBytes,
              const std::function<void(std::string_view)> &onBlock, FileStamp *stamp)
{
    // Looked at before opening: opening a device can already do something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    FileDescriptor file = openNote(AT_FDCWD, path.c_str(), O_RDONLY, path);
    if (::fstat(file.get(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    makeBlocking(file.get(), path);
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > maxBytes)
        throw EInOutError(IoError::NotEnoughMemory);
    if (stamp != nullptr)
        *stamp = stampOf(info);

    std::vector<char> buffer(
        std::clamp<std::size_t>(static_cast<std::size_t>(size) + 1, 4096, kReadBlock));
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, path);
        if (got == 0)
            break;
        // A file that grows while it is read is held to the same bound.
        total += static_cast<std::uint64_t>(got);
        if (total > maxBytes)
            throw EInOutError(IoError::NotEnoughMemory);
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (file.close() != 0)
        throwForErrno(errno, path);
}

bool isLink(const std::string &path) noexcept
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Paths and processes

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    return path.substr(folderOf(path).size());
}

std::string finalTarget(const std::string &path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            throwForErrno(errno, current);
        if (static_cast<std::size_t>(length) == buffer.size())
            throwForErrno(ENAMETOOLONG, current);
        const std::string link(buffer.data(), static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : folderOf(current) + link;
    }
    throwForErrno(ELOOP, path);
}

namespace {

// The first line of a small system file, or an empty string.
std::string firstLineOf(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[128];
    ssize_t got = 0;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return {};
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    return std::string(text.substr(0, text.find('\n')));
}

} // namespace

// A process id tells whether a process is gone only within this machine,
// this boot of it and this PID namespace. A boot has an id of its own on every
// machine, and a namespace's inode is another namespace's only once the first
// one and all its processes are gone.
std::string writerOfThisProcess()
{
    const std::string boot = firstLineOf("/proc/sys/kernel/random/boot_id");
    struct stat pids {};
    if (boot.empty() || ::stat("/proc/self/ns/pid", &pids) != 0)
        return "0000000000000000";
    std::string machine = firstLineOf("/etc/machine-id");
    if (machine.empty())
        machine = firstLineOf("/var/lib/dbus/machine-id");
    const std::string all = machine + '\n' + boot + '\n' + std::to_string(pids.st_dev) + ':'
                            + std::to_string(pids.st_ino);
    std::uint64_t digest = core::ByteDigest::of(all);
    if (digest == 0)
        digest = 1;
    char digits[17] = {};
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(digest));
    return digits;
}

std::uint64_t idOfThisProcess() noexcept
{
    return static_cast<std::uint64_t>(::getpid());
}

bool processGone(std::uint64_t id) noexcept
{
    const auto pid = static_cast<pid_t>(id);
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::int64_t secondsSinceChanged(const FileStamp &stamp) noexcept
{
    return static_cast<std::int64_t>(std::time(nullptr)) - stamp.changed / 1'000'000'000;
}

} // namespace store::os
