// Reading and replacing note files on POSIX systems.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace store::os {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kTempPrefix = ".zimrel-";
constexpr std::string_view kTempSuffix = ".tmp";

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }

private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char *folderArgument(const std::string &folder)
{
    return folder.empty() ? "." : folder.c_str();
}

// A note file that is a symbolic link stays one: its final target is the file
// that gets replaced. A dangling link leads to the file it would create.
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

// ".zimrel-PID-N-CLOCK.tmp": the process that wrote it, a counter within that
// process and a clock reading, so that saves never pick the same name.
std::string tempName()
{
    static std::atomic<unsigned> counter{0};
    const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(kTempPrefix) + std::to_string(::getpid()) + '-'
        + std::to_string(counter++) + '-' + std::to_string(clock % 1000000)
        + std::string(kTempSuffix);
}

// The process that wrote a temporary file of ours, or 0 for any other name.
pid_t writerOf(std::string_view name)
{
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
        return 0;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
    std::uint64_t numbers[3] = {};
    const char *at = name.data();
    const char *end = name.data() + name.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (at == end || *at++ != '-'))
            return 0;
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || next == at)
            return 0;
        at = next;
    }
    if (at != end || numbers[0] == 0 || numbers[0] > std::uint64_t{0x7fffffff})
        return 0;
    return static_cast<pid_t>(numbers[0]);
}

// Temporary files of ours in `folder` whose writer is gone: a save that was
// killed, or a power cut, left them. A file whose process still runs may be a
// save in progress, and a process id that came back after a reboot only delays
// the removal to a later save. Nothing else is touched.
void removeStaleTempFiles(const std::string &folder) noexcept
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folderArgument(folder)));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        const pid_t writer = writerOf(entry->d_name);
        if (writer == 0 || writer == ::getpid())
            continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

// Whether a file can be created without a name and be given one later: that
// needs O_TMPFILE and a way to link its descriptor, /proc/self/fd.
bool canLinkDescriptors()
{
#ifdef O_TMPFILE
    static const bool hasProc = ::access("/proc/self/fd", X_OK) == 0;
    return hasProc;
#else
    return false;
#endif
}

// The new content on its way: a file beside the note, nameless where the
// system can make one, otherwise under a name the listing never shows. Unless
// committed it is gone again, whatever went wrong.
class TempFile {
public:
    TempFile(const std::string &folder, const std::string &errorPath, mode_t mode)
    {
#ifdef O_TMPFILE
        if (canLinkDescriptors()) {
            fd_.reset(::open(folderArgument(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd_.isOpen())
                return;
            // Only a file system without nameless files falls back to a name.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throwForErrno(errno, errorPath);
        }
#endif
        for (int attempt = 0;; ++attempt) {
            path_ = folder + tempName();
            fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.isOpen())
                break;
            if (errno != EEXIST || attempt == 100) {
                path_.clear();
                throwForErrno(errno, errorPath);
            }
        }
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        if (!committed_ && !path_.empty())
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }

    void write(std::span<const std::string_view> parts, const std::string &errorPath)
    {
        for (std::string_view part : parts) {
            while (!part.empty()) {
                const ssize_t written = ::write(fd_.get(), part.data(), part.size());
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0)
                    throwForErrno(errno, errorPath);
                if (written == 0)
                    throw EInOutError(IoError::DiskFull);
                part.remove_prefix(static_cast<std::size_t>(written));
            }
        }
    }

    // Flushes the bytes and puts the file in the place of `target`. A nameless
    // file first gets a name of ours beside it: link() cannot replace a file,
    // rename() can.
    void commitAs(const std::string &target)
    {
        if (::fsync(fd_.get()) != 0)
            throwForErrno(errno, target);
        if (path_.empty())
            giveName(target);
        if (fd_.close() != 0)
            throwForErrno(errno, target);
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throwForErrno(errno, target);
        committed_ = true;
    }

    // Flushes the bytes and gives the file the name `target` unless something
    // has that name already (false). link() never replaces anything.
    bool commitAsNew(const std::string &target)
    {
        if (::fsync(fd_.get()) != 0)
            throwForErrno(errno, target);
        int linked;
        if (path_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
        } else {
            // The temporary name goes again when this object does.
            linked = ::link(path_.c_str(), target.c_str());
        }
        if (linked != 0 && errno == EEXIST)
            return false;
        if (linked != 0)
            throwForErrno(errno, target);
        if (fd_.close() != 0)
            throwForErrno(errno, target);
        return true;
    }

private:
    void giveName(const std::string &target)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        const std::string folder = folderOf(target);
        for (int attempt = 0;; ++attempt) {
            std::string path = folder + tempName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                path_ = std::move(path);
                return;
            }
            if (errno != EEXIST || attempt == 100)
                throwForErrno(errno, target);
        }
    }

    std::string path_; // empty while the file has no name
    FileDescriptor fd_;
    bool committed_ = false;
};

// The names and values of a file's extended attributes; false when they
// cannot be read. A file system without them has none to copy.
bool copyExtendedAttributes(const std::string &from, int to)
{
    std::vector<char> names;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE || attempt == 3)
            return false;
    }
    bool allCopied = true;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char *name = names.data() + at;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) {
            allCopied = false;
            continue;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            allCopied = false;
    }
    return allCopied;
}

// Gives the new file `to` what belongs to the note rather than to its text:
// owner, extended attributes (the access control list among them) and mode.
// The text matters more than these, so nothing here fails the save; but where
// something cannot be carried over, only the owner's permissions remain. With
// an access control list the group bits are its mask, so the old mode alone on
// a file without the list would grant the owning group the mask's rights; a
// new owner or group would get rights meant for another.
void copyAccess(const std::string &from, const struct stat &old, int to)
{
    // Owner first: changing it clears the set-id bits that fchmod restores.
    bool allKept = ::fchown(to, old.st_uid, old.st_gid) == 0;
    if (!allKept) {
        struct stat now {};
        allKept = ::fstat(to, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    }
    allKept = copyExtendedAttributes(from, to) && allKept;
    const mode_t mode = allKept ? old.st_mode & 07777 : old.st_mode & S_IRWXU;
    [[maybe_unused]] const int moded = ::fchmod(to, mode);
}

// Renames are only durable once the folder itself is flushed. The note is in
// place by now, so a failure here is not a failed save.
void flushFolder(const std::string &folder)
{
    FileDescriptor dir(::open(folderArgument(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

void readFile(const std::string &path, const std::function<void(std::string_view)> &onBlock,
              FileStamp *stamp)
{
    // Looked at before opening: opening a device can already do something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        throwForErrno(errno, path);
    if (::fstat(file.get(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > kMaxNoteBytes)
        throw EInOutError(IoError::NotEnoughMemory);
    if (stamp != nullptr)
        *stamp = stampOf(info);

    std::vector<char> buffer(std::clamp<std::size_t>(static_cast<std::size_t>(size) + 1, 4096,
                                                     kReadBlock));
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
        if (total > kMaxNoteBytes)
            throw EInOutError(IoError::NotEnoughMemory);
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (file.close() != 0)
        throwForErrno(errno, path);
}

void replaceFile(const std::string &path, std::span<const std::string_view> parts)
{
    const std::string target = finalTarget(path);
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throwForErrno(errno, target);
    if (exists) {
        // rename() would replace a read-only file as long as its folder is
        // writable, and a device or folder by a plain file: refuse both first.
        if (!S_ISREG(existing.st_mode))
            throw EInOutError(IoError::AccessDenied);
        FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!probe.isOpen())
            throwForErrno(errno, target);
    }

    const std::string folder = folderOf(target);
    removeStaleTempFiles(folder);
    TempFile temp(folder, target, exists ? 0600 : 0666);
    if (exists)
        copyAccess(target, existing, temp.fd());
    temp.write(parts, target);
    temp.commitAs(target);
    flushFolder(folder);
}

bool createFile(const std::string &path, std::span<const std::string_view> parts,
                const std::string &accessOf)
{
    const std::string folder = folderOf(path);
    TempFile temp(folder, path, 0666);
    struct stat model {};
    if (::stat(accessOf.c_str(), &model) == 0 && S_ISREG(model.st_mode))
        copyAccess(finalTarget(accessOf), model, temp.fd());
    temp.write(parts, path);
    if (!temp.commitAsNew(path))
        return false;
    flushFolder(folder);
    return true;
}

} // namespace store::os
