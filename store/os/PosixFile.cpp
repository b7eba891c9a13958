// The open files of os/Files.h on POSIX systems: a descriptor each.
#include "store/os/PosixFile.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace store::os {

namespace {

// How much one read takes at the most.
constexpr std::size_t kReadBlock = 1 << 20;

// Writes all of `bytes` at offset `at`, however many calls that takes; the descriptor's own
// position stays untouched.
void writeAll(int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        // A descriptor carries no path. With the empty one, ENOENT maps to a missing file, since
        // no parent folder can be checked.
        if (written < 0)
            throwForErrno(errno, std::string());
        // No progress and no errno: going round again might never end, so this counts as a full
        // disk.
        if (written == 0)
            throw EInOutError(IoError::DiskFull);
        bytes.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
}

// Reads all of `fd` from its start, handing each block to `onBlock`.
template <typename OnBlock>
void readBlocks(int fd, OnBlock &&onBlock)
{
    std::vector<char> buffer(kReadBlock);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, std::string());
        if (got == 0)
            return;
        // The view points into a buffer that the next read overwrites, so it is good only during
        // the call.
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)), at);
        at += got;
    }
}

// A file opened by openNote that must be a plain file, made blocking.
} // namespace

struct stat statOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throwForErrno(errno, std::string());
    return info;
}

Entry lookAt(int dir, const std::string &name, const std::string &errorPath)
{
    struct stat info {};
    // Not following links makes a link show up as itself, with its own stamp, even when it
    // dangles.
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Entry{};
        throwForErrno(errno, errorPath);
    }
    Entry entry;
    entry.kind = S_ISREG(info.st_mode)   ? EntryKind::PlainFile
                 : S_ISLNK(info.st_mode) ? EntryKind::Link
                 : S_ISDIR(info.st_mode) ? EntryKind::Folder
                                         : EntryKind::Other;
    entry.stamp = stampOf(info);
    // No write bit for anyone: 0444 is read-only, 0644 is not. This is about the mode, not about
    // what this process may do.
    entry.readOnly = (info.st_mode & 0222) == 0;
    entry.names = info.st_nlink;
    return entry;
}

// File

File::File(File &&other) noexcept : native_(other.native_)
{
    other.native_ = kNone;
}

File &File::operator=(File &&other) noexcept
{
    // Without this check, assigning a file to itself would close its descriptor and lose it.
    if (this != &other) {
        if (native_ != kNone)
            ::close(fdOf(native_));
        native_ = other.native_;
        other.native_ = kNone;
    }
    return *this;
}

File::~File()
{
    // A destructor must not throw, so a failing close goes unnoticed here; close() reports it.
    if (native_ != kNone)
        ::close(fdOf(native_));
}

FileStamp File::stamp() const
{
    return stampOf(statOf(fdOf(native_)));
}

std::uint64_t File::names() const
{
    return statOf(fdOf(native_)).st_nlink;
}

// Both files share one open file description, so a lock taken through either holds until both are
// closed.
File File::duplicate() const
{
    const int fd = ::fcntl(fdOf(native_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwForErrno(errno, std::string());
    return File(fd);
}

// Parts "ab" and "cde" land at offsets 0 and 2, and 5 is returned. A longer old content keeps its
// tail until truncate cuts it.
std::uint64_t File::write(std::span<const std::string_view> parts)
{
    off_t at = 0;
    for (std::string_view part : parts) {
        writeAll(fdOf(native_), part, at);
        at += static_cast<off_t>(part.size());
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t File::copyFrom(const File &from)
{
    std::uint64_t size = 0;
    readBlocks(fdOf(from.native_), [&](std::string_view block, off_t at) {
        writeAll(fdOf(native_), block, at);
        size = static_cast<std::uint64_t>(at) + block.size();
    });
    return size;
}

void File::read(const std::function<void(std::string_view)> &sink) const
{
    readBlocks(fdOf(native_), [&](std::string_view block, off_t) { sink(block); });
}

void File::truncate(std::uint64_t size)
{
    if (::ftruncate(fdOf(native_), static_cast<off_t>(size)) != 0)
        throwForErrno(errno, std::string());
}

void File::reserve([[maybe_unused]] std::uint64_t size)
{
#ifdef FALLOC_FL_KEEP_SIZE
    // Sets blocks aside without changing the file's size. Only lack of room, quota or a size limit
    // is an error; a file system that cannot reserve is let pass.
    if (::fallocate(fdOf(native_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        throwForErrno(errno, std::string());
#endif
}

bool File::lock()
{
    const int fd = fdOf(native_);
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0)
        throwForErrno(errno, std::string());
    struct flock range {};
    // A write lock needs a descriptor open for writing, so a read-only one takes a shared lock,
    // which other readers can hold too.
    range.l_type = (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    // The length stays zero, which covers the file to its end however far it grows.
    range.l_whence = SEEK_SET;
    // Does not wait: a conflicting lock elsewhere gives false at once.
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throwForErrno(errno, std::string());
}

void File::flush()
{
    if (::fsync(fdOf(native_)) != 0)
        throwForErrno(errno, std::string());
}

void File::close()
{
    const int fd = fdOf(native_);
    // Cleared before closing, so that the destructor does not close the same number again when
    // this throws; by then it may belong to another file.
    native_ = kNone;
    if (fd >= 0 && ::close(fd) != 0)
        throwForErrno(errno, std::string());
}

} // namespace store::os
