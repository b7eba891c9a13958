// The calls of os/Files.h on POSIX systems: each
// one system call or a few, nothing decided here.
#include "store/os/Files.h"

#include "store/EInOutError.h"
#include "store/os/PosixAccess.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixFileDescriptor.h"
#include "store/os/PosixLeases.h"
#include "store/os/PosixStamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <vector>

namespace store::os {

namespace {

// How much one read takes at the most.
constexpr std::size_t kReadBlock = 1 << 20;
// The longest file name, in bytes (NAME_MAX).
constexpr std::size_t kMaxName = 255;

int fdOf(File::Native native)
{
    return static_cast<int>(native);
}

// Where the file system has no RENAME_EXCHANGE or RENAME_NOREPLACE (FUSE and
// network file systems, older kernels), renameat2 says so with one of these.
bool cannotExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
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

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

struct stat statOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throwForErrno(errno, std::string());
    return info;
}

void writeAll(int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throwForErrno(errno, std::string());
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
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)), at);
        at += got;
    }
}

// A file opened by openNote that must be a plain file, made blocking.
File plainFile(FileDescriptor file, const std::string &errorPath)
{
    if (!S_ISREG(statOf(file.get()).st_mode))
        throw EInOutError(IoError::AccessDenied);
    makeBlocking(file.get(), errorPath);
    return File(file.release());
}

} // namespace

// File

File::File(File &&other) noexcept : native_(other.native_)
{
    other.native_ = kNone;
}

File &File::operator=(File &&other) noexcept
{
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

File File::duplicate() const
{
    const int fd = ::fcntl(fdOf(native_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwForErrno(errno, std::string());
    return File(fd);
}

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
    if (::fallocate(fdOf(native_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        throwForErrno(errno, std::string());
#endif
}

void File::flush()
{
    if (::fsync(fdOf(native_)) != 0)
        throwForErrno(errno, std::string());
}

void File::close()
{
    const int fd = fdOf(native_);
    native_ = kNone;
    if (fd >= 0 && ::close(fd) != 0)
        throwForErrno(errno, std::string());
}

// NoteFolder

NoteFolder::NoteFolder(const std::string &folder, const std::string &notePath) : notePath_(notePath)
{
    const char *path = folder.empty() ? "." : folder.c_str();
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    listable_ = fd >= 0;
#ifdef O_PATH
    // A folder that may be written but not listed still takes notes.
    if (!listable_ && errno == EACCES)
        fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd < 0)
        throwForErrno(errno, notePath);
    native_ = fd;
    capabilities_.namelessFiles = canLinkDescriptors();
    capabilities_.exchange = true;
    capabilities_.secondNames = true;
    capabilities_.inPlace = true;
}

NoteFolder::~NoteFolder()
{
    ::close(fdOf(native_));
}

bool NoteFolder::fits(std::size_t nameBytes) const noexcept
{
    // Every name is relative to the opened folder: only the name's own
    // length counts.
    return nameBytes <= kMaxName;
}

Entry NoteFolder::look(const std::string &name) const
{
    struct stat info {};
    if (::fstatat(fdOf(native_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Entry{};
        throwForErrno(errno, notePath_);
    }
    Entry entry;
    entry.kind = S_ISREG(info.st_mode)   ? EntryKind::PlainFile
                 : S_ISLNK(info.st_mode) ? EntryKind::Link
                 : S_ISDIR(info.st_mode) ? EntryKind::Folder
                                         : EntryKind::Other;
    entry.stamp = stampOf(info);
    entry.readOnly = (info.st_mode & 0222) == 0;
    entry.names = info.st_nlink;
    return entry;
}

bool NoteFolder::mayRead(const std::string &name) const noexcept
{
    return ::faccessat(fdOf(native_), name.c_str(), R_OK, AT_EACCESS) == 0;
}

bool NoteFolder::mayWrite(const std::string &name) const noexcept
{
    return ::faccessat(fdOf(native_), name.c_str(), W_OK, AT_EACCESS) == 0;
}

File NoteFolder::openToRead(const std::string &name) const
{
    return plainFile(os::openNote(fdOf(native_), name.c_str(), O_RDONLY | O_NOFOLLOW, notePath_),
                     notePath_);
}

File NoteFolder::openToFlush(const std::string &name) const
{
    return openToRead(name);
}

File NoteFolder::openNote(const std::string &name) const
{
    return plainFile(os::openNote(fdOf(native_), name.c_str(), O_WRONLY | O_NOFOLLOW, notePath_),
                     notePath_);
}

File NoteFolder::makeNamelessFile([[maybe_unused]] bool readable,
                                  [[maybe_unused]] bool forEveryone) const
{
#ifdef O_TMPFILE
    const int fd =
        ::openat(fdOf(native_), ".", O_TMPFILE | (readable ? O_RDWR : O_WRONLY) | O_CLOEXEC,
                 forEveryone ? 0666 : 0600);
    if (fd >= 0)
        return File(fd);
    // Only a file system without nameless files falls back to a name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throwForErrno(errno, notePath_);
#endif
    return File();
}

File NoteFolder::makeFile(const std::string &name, bool readable, bool forEveryone) const
{
    const int fd = ::openat(fdOf(native_), name.c_str(),
                            (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC,
                            forEveryone ? 0666 : 0600);
    if (fd >= 0)
        return File(fd);
    if (errno != EEXIST)
        throwForErrno(errno, notePath_);
    return File();
}

bool NoteFolder::nameFile(const File &file, const std::string &name) const
{
    const std::string self = descriptorPath(fdOf(file.native()));
    if (::linkat(AT_FDCWD, self.c_str(), fdOf(native_), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST)
        throwForErrno(errno, notePath_);
    return false;
}

bool NoteFolder::addName(const std::string &from, const std::string &to) const
{
    if (::linkat(fdOf(native_), from.c_str(), fdOf(native_), to.c_str(), 0) == 0)
        return true;
    if (errno != EEXIST)
        throwForErrno(errno, notePath_);
    return false;
}

bool NoteFolder::renameNoReplace(const std::string &from, const std::string &to) const
{
    const int dir = fdOf(native_);
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (!cannotExchange(errno))
        throwForErrno(errno, notePath_);
    // No RENAME_NOREPLACE: a second name never takes another's place.
    if (!addName(from, to))
        return false;
    ::unlinkat(dir, from.c_str(), 0);
    return true;
}

void NoteFolder::renameOver(const std::string &from, const std::string &to) const
{
    if (::renameat(fdOf(native_), from.c_str(), fdOf(native_), to.c_str()) != 0)
        throwForErrno(errno, notePath_);
}

bool NoteFolder::exchange(const std::string &a, const std::string &b) const
{
    const int dir = fdOf(native_);
    if (::renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    if (cannotExchange(errno)) {
        capabilities_.exchange = false;
        return false;
    }
    throwForErrno(errno, notePath_);
}

ReplaceOutcome NoteFolder::replaceKeepingBackup(const std::string &, const std::string &,
                                                const std::string &) const
{
    // POSIX has no such call: capabilities().replaceKeepingBackup is false.
    throw EInOutError(IoError::AccessDenied);
}

bool NoteFolder::removeName(const std::string &name) const noexcept
{
    return ::unlinkat(fdOf(native_), name.c_str(), 0) == 0;
}

bool NoteFolder::carryAccess(const std::string &, const File &fromFile, const File &to) const
{
    const int from = fdOf(fromFile.native());
    return copyAccess(from, statOf(from), fdOf(to.native()));
}

void NoteFolder::flushNames(const File *through) const
{
    // A folder that may be written but not listed is open with O_PATH, which
    // fsync refuses; the only call that reaches its names then is syncfs on
    // another open file of the same file system: it writes out the whole
    // file system, the folder's names among it. Costly, but only such
    // folders pay it.
    const int result = listable_            ? ::fsync(fdOf(native_))
                       : through != nullptr ? ::syncfs(fdOf(through->native()))
                                            : 0;
    // A file system that has no flush of folders makes names durable as it does.
    if (result != 0 && errno != EINVAL && errno != ENOTSUP)
        throwForErrno(errno, notePath_);
}

bool NoteFolder::needsAFileToFlushNames() const noexcept
{
    return !listable_;
}

} // namespace store::os
