// The note folder of os/Files.h on POSIX systems: each call one system call
// or a few, nothing decided here.
#include "store/os/PosixFile.h"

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

// The longest file name, in bytes (NAME_MAX).
constexpr std::size_t kMaxName = 255;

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

// A file opened by openNote that must be a plain file, made blocking.
File plainFile(FileDescriptor file, const std::string &errorPath)
{
    if (!S_ISREG(statOf(file.get()).st_mode))
        throw EInOutError(IoError::AccessDenied);
    makeBlocking(file.get(), errorPath);
    return File(file.release());
}

} // namespace

// NoteFolder

NoteFolder::NoteFolder(const std::string &folder, const std::string &notePath)
    : folder_(folder), notePath_(notePath)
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

FileId NoteFolder::identity() const
{
    return stampOf(statOf(fdOf(native_))).id;
}

Entry NoteFolder::look(const std::string &name) const
{
    return lookAt(fdOf(native_), name, notePath_);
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

void NoteFolder::carryGroupAndMode(const File &fromFile, const File &to) const noexcept
{
    struct stat note {};
    if (::fstat(fdOf(fromFile.native()), &note) != 0)
        return;
    // A group the caller is not in stays the caller's: the mode then gives
    // that group nothing of the note's.
    [[maybe_unused]] const int grouped =
        ::fchown(fdOf(to.native()), static_cast<uid_t>(-1), note.st_gid);
    [[maybe_unused]] const int moded = ::fchmod(fdOf(to.native()), note.st_mode & 0777);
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
