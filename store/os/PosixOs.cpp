// Environment, folders and deletion on POSIX systems.
#include "store/os/Os.h"

#include "store/core/LargeBuffers.h"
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

#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace store::os
