// Reading and replacing note files on POSIX systems.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/core/NameFit.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixSaveWay.h"
#include "store/os/PosixStamp.h"
#include "store/os/PosixTempNames.h"
#include "store/os/StepSeam.h"

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace store::os {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr int kMaxLinkHops = 40;
// How long opening a note waits for another program to give up its lease.
constexpr auto kLeaseWait = std::chrono::seconds(1);

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            std::swap(fd_, other.fd_);
        }
        return *this;
    }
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

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    return path.substr(folderOf(path).size());
}

const char *folderArgument(const std::string &folder)
{
    return folder.empty() ? "." : folder.c_str();
}

// The folder of a note, opened once: every file of a save is named relative to
// it, so that a note whose path is as long as the system takes (and can be
// read) can be saved, although our own names beside it are longer.
class Folder {
public:
    Folder(const std::string &folder, const std::string &errorPath)
    {
        fd_.reset(::open(folderArgument(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        readable_ = fd_.isOpen();
#ifdef O_PATH
        // A folder that may be written but not listed still takes notes.
        if (!readable_ && errno == EACCES)
            fd_.reset(::open(folderArgument(folder), O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
        if (!fd_.isOpen())
            throwForErrno(errno, errorPath);
    }

    int fd() const
    {
        return fd_.get();
    }

    // Whether flush() can do without a file of the save: the folder could be
    // opened for reading.
    bool listable() const
    {
        return readable_;
    }

    // Names are only durable once the folder itself is flushed. A folder that
    // may be written but not listed is open with O_PATH, which fsync refuses;
    // the only call that reaches its names then is syncfs on another open
    // file of the same file system (`fileOnIt`, one of the save's): it writes
    // out the whole file system, the folder's names among it. Costly, but
    // only such folders pay it. A failure here is not a failed save: the
    // bytes are in place by then.
    void flush(int fileOnIt = -1) const
    {
        if (readable_)
            ::fsync(fd_.get());
        else if (fileOnIt >= 0)
            ::syncfs(fileOnIt);
    }

private:
    FileDescriptor fd_;
    bool readable_ = false;
};

void sleepFor(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    timespec wait{static_cast<time_t>(seconds.count()),
                  static_cast<long>((span - seconds).count())};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Opens the existing note `name` in `dir` (AT_FDCWD for a full path). The open
// does not block: a pipe may have taken the place of the plain file looked at
// before, and opening a pipe waits for its other end. A lease that another
// program holds (a file server that caches the note for its client) fails such
// an open with EWOULDBLOCK and asks that program to give the note up; one that
// does is waited for a moment, one that does not keeps the note in use by
// another process: AccessDenied, as a sharing violation is on Windows.
FileDescriptor openNote(int dir, const char *name, int flags, const std::string &errorPath)
{
    const auto giveUp = std::chrono::steady_clock::now() + kLeaseWait;
    auto pause = std::chrono::nanoseconds(std::chrono::milliseconds(5));
    for (;;) {
        FileDescriptor file(::openat(dir, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.isOpen())
            return file;
        if (errno != EWOULDBLOCK)
            throwForErrno(errno, errorPath);
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            throw EInOutError(IoError::AccessDenied);
        sleepFor(std::min<std::chrono::nanoseconds>(pause, giveUp - now));
        pause *= 2;
    }
}

// For a descriptor of openNote known to lead to a plain file: reads and writes
// of it wait as usual.
void makeBlocking(int fd, const std::string &errorPath)
{
    if (::fcntl(fd, F_SETFL, 0) != 0)
        throwForErrno(errno, errorPath);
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

void writeAll(int fd, std::string_view bytes, off_t at, const std::string &errorPath)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throwForErrno(errno, errorPath);
        if (written == 0)
            throw EInOutError(IoError::DiskFull);
        bytes.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
}

// Writes `parts` one after the other from the start of `fd`; returns the size.
off_t writeParts(int fd, std::span<const std::string_view> parts, const std::string &errorPath)
{
    off_t at = 0;
    for (std::string_view part : parts) {
        writeAll(fd, part, at, errorPath);
        at += static_cast<off_t>(part.size());
    }
    return at;
}

// The new content on its way: a file beside the note, nameless where the
// system can make one, otherwise under a name the listing never shows. Unless
// committed it is gone again, whatever went wrong.
class TempFile {
public:
    // `readable`: the file is read back as well (the copy of a save in place).
    TempFile(const Folder &folder, const std::string &errorPath, mode_t mode, bool readable = false)
        : dir_(folder.fd())
    {
        const int access = readable ? O_RDWR : O_WRONLY;
#ifdef O_TMPFILE
        if (canLinkDescriptors()) {
            fd_.reset(::openat(dir_, ".", O_TMPFILE | access | O_CLOEXEC, mode));
            if (fd_.isOpen())
                return;
            // Only a file system without nameless files falls back to a name.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throwForErrno(errno, errorPath);
        }
#endif
        for (int attempt = 0;; ++attempt) {
            name_ = tempFileName();
            fd_.reset(::openat(dir_, name_.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.isOpen())
                break;
            if (errno != EEXIST || attempt == 100) {
                name_.clear();
                throwForErrno(errno, errorPath);
            }
        }
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        if (!committed_ && !name_.empty())
            ::unlinkat(dir_, name_.c_str(), 0);
    }

    int fd() const
    {
        return fd_.get();
    }

    // Flushes the bytes, gives a nameless file a hidden name of ours and closes
    // it, keeping a second descriptor in `spare` (for the stamp of what was
    // written, and for syncfs where the folder cannot be flushed itself).
    // Returns the hidden name, which the file keeps until commit() says that
    // it has taken a note's place.
    const std::string &closeNamed(FileDescriptor &spare, const std::string &errorPath)
    {
#ifndef ZIMREL_PLANTED_FAULT // tests/store/crash: the broken variant leaves this flush out
        if (::fsync(fd_.get()) != 0)
            throwForErrno(errno, errorPath);
#endif
        if (name_.empty())
            giveName(errorPath);
        spare.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (!spare.isOpen())
            throwForErrno(errno, errorPath);
        // Closed before it takes the note's place, so that an error only the
        // close reports leaves the note as it was.
        if (fd_.close() != 0)
            throwForErrno(errno, errorPath);
        return name_;
    }

    void commit()
    {
        committed_ = true;
    }

    // Flushes the bytes and gives the file the name `name` in its folder unless
    // something has that name already (false). link() never replaces anything.
    // The file stays open; a temporary name of ours goes at once, made durable
    // with the new name by the next flush of the folder.
    bool link(const std::string &name, const std::string &errorPath)
    {
        if (::fsync(fd_.get()) != 0)
            throwForErrno(errno, errorPath);
        int linked;
        if (name_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            linked = ::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW);
        } else {
            linked = ::linkat(dir_, name_.c_str(), dir_, name.c_str(), 0);
        }
        if (linked != 0 && errno == EEXIST)
            return false;
        if (linked != 0)
            throwForErrno(errno, errorPath);
        if (!name_.empty()) {
            ::unlinkat(dir_, name_.c_str(), 0);
            name_.clear();
        }
        return true;
    }

private:
    void giveName(const std::string &errorPath)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0;; ++attempt) {
            std::string name = tempFileName();
            if (::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST || attempt == 100)
                throwForErrno(errno, errorPath);
        }
    }

    int dir_;
    std::string name_; // empty while the file has no name
    FileDescriptor fd_;
    bool committed_ = false;
};

// The names of a file's extended attributes, each ending in NUL; false when
// they cannot be read. A file system without them has none.
bool attributeNames(int fd, std::vector<char> &names)
{
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0) {
            names.clear();
            return size == 0 || errno == ENOTSUP;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE || attempt == 3)
            return false;
    }
}

bool hasName(const std::vector<char> &names, std::string_view name)
{
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        if (name == names.data() + at)
            return true;
    }
    return false;
}

// libattr's own choice would leave out the access control list (which
// /etc/xattr.conf has it carry over only as permissions) and what that file
// says to skip: every attribute of a note is the note's.
int everyAttribute(const char *, error_context *)
{
    return 1;
}

// Makes the extended attributes of `to` those of `from`, exactly: the access
// control list among them, and none that `to` got from elsewhere (a folder's
// default access control list gives every new file one). False where that
// could not be done.
bool copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    std::vector<char> present;
    if (!attributeNames(from, names) || !attributeNames(to, present))
        return false;
    // libattr only adds and replaces: what `to` has beyond `from` goes first.
    bool allCopied = true;
    for (std::size_t at = 0; at < present.size(); at += std::strlen(present.data() + at) + 1) {
        const char *name = present.data() + at;
        if (!hasName(names, name) && ::fremovexattr(to, name) != 0)
            allCopied = false;
    }
    // No error context: the paths would only name the files in its messages.
    return attr_copy_fd(nullptr, from, nullptr, to, everyAttribute, nullptr) == 0 && allCopied;
}

// Gives the new file `to` what belongs to the note rather than to its text:
// owner and group, extended attributes (the access control list among them)
// and mode, all exactly as the old file `from` has them. False where any of it
// cannot be carried over: the new file must then not take the note's place.
bool copyAccess(int from, const struct stat &old, int to)
{
    // Owner first: changing it clears the set-id bits that fchmod restores.
    if (::fchown(to, old.st_uid, old.st_gid) != 0) {
        struct stat now {};
        if (::fstat(to, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            return false;
    }
    // With an access control list the group bits are its mask: the mode goes
    // last, so that list and mode agree as they did.
    if (!copyExtendedAttributes(from, to) || ::fchmod(to, old.st_mode & 07777) != 0)
        return false;
    // Set-id and sticky bits may be dropped silently where not allowed.
    if ((old.st_mode & 07000) == 0)
        return true;
    struct stat now {};
    return ::fstat(to, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Copies all of `from` (from its start) to the start of `to`; returns the size.
off_t copyBytes(int from, int to, const std::string &errorPath)
{
    std::vector<char> buffer(kReadBlock);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, errorPath);
        if (got == 0)
            return at;
        writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), at, errorPath);
        at += got;
    }
}

// How many "~" copies of one note there may be: "plan~.txt", "plan~2.txt"...
constexpr int kMaxCopies = 100;

// The name of the copy of the old bytes that a save in place keeps beside the
// note `noteName`: "plan~.txt" for "plan.txt", "plan~2.txt" where that is
// taken, shortened where needed to fit a name's 255 bytes.
std::string copyName(const std::string &noteName, int attempt)
{
    std::string stem = noteName;
    std::string extension;
    if (stem.size() >= 4 && ::strncasecmp(stem.c_str() + stem.size() - 4, ".txt", 4) == 0) {
        extension = stem.substr(stem.size() - 4);
        stem.resize(stem.size() - 4);
    }
    const std::string mark = attempt == 1 ? "~" : '~' + std::to_string(attempt);
    return core::fittedName(std::move(stem), mark + extension);
}

// Whether the files `a` and `b` in `dir` hold the same bytes; false where
// either cannot be read.
bool sameBytes(int dir, const std::string &a, const std::string &b)
{
    const FileDescriptor first(
        ::openat(dir, a.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const FileDescriptor second(
        ::openat(dir, b.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat one {
    }, two{};
    if (!first.isOpen() || !second.isOpen() || ::fstat(first.get(), &one) != 0
        || ::fstat(second.get(), &two) != 0 || !S_ISREG(one.st_mode) || !S_ISREG(two.st_mode)
        || one.st_size != two.st_size)
        return false;
    std::vector<char> left(kReadBlock), right(kReadBlock);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(first.get(), left.data(), left.size(), at);
        if (got < 0 || ::pread(second.get(), right.data(), std::size_t(got), at) != got)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(left.data(), right.data(), std::size_t(got)) != 0)
            return false;
        at += got;
    }
}

// The "~" copies of the note that a crash or power cut left beside it (a save
// in place that did not get to remove its copy): one that holds what the note
// holds is of no use and goes, one with other bytes (the old text of a note
// that was cut) stays, listed, for the user. The save's next flush of the
// folder makes the removal durable.
void removeLeftoverCopies(int dir, const std::string &noteName)
{
    for (int attempt = 1; attempt <= kMaxCopies; ++attempt) {
        const std::string copy = copyName(noteName, attempt);
        struct stat info {};
        if (::fstatat(dir, copy.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISREG(info.st_mode) && sameBytes(dir, copy, noteName))
            ::unlinkat(dir, copy.c_str(), 0);
    }
}

// The copy of the old bytes that a save in place keeps beside the note, named
// after it (copyName), so that the listing shows it, should a crash or power
// cut leave it there, as a note of its own. It is written and flushed as a
// nameless file (or under a temporary name of ours) and gets its name only
// then: whenever the listing shows it, it holds the old bytes whole. For the
// saving user alone; it goes away with the save, and its removal is flushed.
class OldCopy {
public:
    OldCopy(const Folder &folder, const std::string &noteName, int source,
            const std::string &errorPath)
        : folder_(folder), file_(folder, errorPath, 0600, true)
    {
        size_ = copyBytes(source, file_.fd(), errorPath);
        for (int attempt = 1;; ++attempt) {
            std::string name = copyName(noteName, attempt);
            if (file_.link(name, errorPath)) {
                name_ = std::move(name);
                break;
            }
            if (attempt == kMaxCopies)
                throwForErrno(EEXIST, errorPath);
        }
        folder_.flush(file_.fd());
    }
    OldCopy(const OldCopy &) = delete;
    OldCopy &operator=(const OldCopy &) = delete;
    ~OldCopy()
    {
        if (!kept_) {
            ::unlinkat(folder_.fd(), name_.c_str(), 0);
            folder_.flush(file_.fd());
        }
    }

    int fd() const { return file_.fd(); }
    off_t size() const { return size_; }
    const std::string &name() const { return name_; }
    // Where the note could not be given back its old bytes, the copy stays.
    void keep() { kept_ = true; }

private:
    const Folder &folder_;
    TempFile file_;
    std::string name_;
    off_t size_ = 0;
    bool kept_ = false;
};

void flushFile(int fd, const std::string &errorPath)
{
    if (::fsync(fd) != 0)
        throwForErrno(errno, errorPath);
}

// Hands all of `fd` (from its start) to `sink`, in large blocks.
void readAll(int fd, const Guard::BlockSink &sink, const std::string &errorPath)
{
    std::vector<char> buffer(kReadBlock);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, errorPath);
        if (got == 0)
            return;
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        at += got;
    }
}

// Where the file system has no RENAME_EXCHANGE or RENAME_NOREPLACE (FUSE and
// network file systems, older kernels), renameat2 says so with one of these.
bool cannotExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Gives the file `from` in the folder the first free name that guard.keptName
// hands out: a second name (`move` false: the file stays at `from` too) or its
// only one. Never in the place of another file. Returns the try that was
// free; AccessDenied where none was.
int keepUnder(const Folder &folder, const std::string &from, const Guard &guard, bool move,
              const std::string &errorPath)
{
    const int dir = folder.fd();
    for (int attempt = 1; attempt <= guard.attempts; ++attempt) {
        const std::string name = guard.keptName(attempt);
        int result = move ? ::renameat2(dir, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE)
                          : ::linkat(dir, from.c_str(), dir, name.c_str(), 0);
        if (result != 0 && move && cannotExchange(errno)) {
            // No RENAME_NOREPLACE: a second name never takes another's place.
            result = ::linkat(dir, from.c_str(), dir, name.c_str(), 0);
            if (result == 0)
                ::unlinkat(dir, from.c_str(), 0);
        }
        if (result == 0)
            return attempt;
        if (errno != EEXIST)
            throwForErrno(errno, errorPath);
    }
    throw EInOutError(IoError::AccessDenied);
}

// Writes the new text over the note's own bytes: for a note that no new file
// can stand in for (another's note shared through its group, another name of
// it by a hard link, an access control list or attribute we may not set), as
// careful editors do. Before the first byte changes, the old bytes are copied
// beside the note and flushed to disk: a crash or a power cut part-way leaves
// the old text whole in that copy, or the new text whole in the note. Right
// before the first byte is written, the copy is compared with the loaded
// version: another program's version gets a kept name of its own as well
// (the copy is its bytes, whole and on disk). Between that look and the write
// another program's write can still be lost: the way of a note that cannot be
// replaced has no step that takes the note away from its name. A failure
// part-way puts the old bytes back. The copy goes once the new text is on disk.
int writeInPlace(const Folder &folder, const std::string &name, int note, const struct stat &old,
                 std::span<const std::string_view> parts, const Guard &guard,
                 const std::string &errorPath)
{
    // The copy needs the old bytes: a note we may write but not read cannot
    // be kept safe, and stays as it is.
    const FileDescriptor source = openNote(folder.fd(), name.c_str(), O_RDONLY, errorPath);
    struct stat now {};
    if (::fstat(source.get(), &now) != 0)
        throwForErrno(errno, errorPath);
    // Another program replaced the note since it was looked at: in use.
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        throw EInOutError(IoError::AccessDenied);
    makeBlocking(note, errorPath);

    OldCopy copy(folder, name, source.get(), errorPath);
    const off_t oldSize = copy.size();
    betweenSteps("copied");
    // A note that changed while it was copied (or since) is being written by
    // another program right now: in use, and the copy is not what it holds.
    struct stat copied {};
    if (::fstat(source.get(), &copied) != 0)
        throwForErrno(errno, errorPath);
    if (!(stampOf(copied) == stampOf(now)))
        throw EInOutError(IoError::AccessDenied);
    int kept = 0;
    if (!guard.overAnything
        && !guard.isLoaded(stampOf(copied), false, [&](const Guard::BlockSink &sink) {
               readAll(copy.fd(), sink, errorPath);
           })) {
        kept = keepUnder(folder, copy.name(), guard, false, errorPath);
        folder.flush(copy.fd());
    }

    off_t newSize = 0;
    for (std::string_view part : parts)
        newSize += static_cast<off_t>(part.size());
#ifdef FALLOC_FL_KEEP_SIZE
    // A full disk shows here, before the note is touched, where the file
    // system can set the room aside.
    if (newSize > oldSize && ::fallocate(note, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        throwForErrno(errno, errorPath);
#endif
    try {
        writeParts(note, parts, errorPath);
        if (::ftruncate(note, newSize) != 0)
            throwForErrno(errno, errorPath);
        flushFile(note, errorPath);
    } catch (...) {
        try {
            copyBytes(copy.fd(), note, errorPath);
            if (::ftruncate(note, oldSize) != 0)
                throwForErrno(errno, errorPath);
            flushFile(note, errorPath);
        } catch (...) {
            copy.keep();
        }
        throw;
    }
    return kept;
}

// The file at `name` in the folder, judged by `guard`: true when it is the
// version the caller loaded. A link is never the loaded version here (one
// loaded through a link is replaced at its target), nor is anything but a
// plain file.
bool isLoadedVersion(const Folder &folder, const std::string &name, bool movedSince,
                     const Guard &guard, const std::string &errorPath)
{
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throwForErrno(errno, errorPath);
    if (!S_ISREG(info.st_mode))
        return false;
    return guard.isLoaded(stampOf(info), movedSince, [&](const Guard::BlockSink &sink) {
        const FileDescriptor file =
            openNote(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW, errorPath);
        makeBlocking(file.get(), errorPath);
        readAll(file.get(), sink, errorPath);
    });
}

// What stands at the note's name before the new file takes its place: another
// program's version is kept at once, linked to a kept name and that name made
// durable, so that whatever the steps after it do, and whatever a power cut
// leaves of them, its bytes are listed. `linked` receives the file that was
// kept (its device and inode). Returns the try kept, 0 when nothing was.
int keepWhatStands(const Folder &folder, const std::string &name, const Guard &guard, int fileOnIt,
                   struct stat &linked, const std::string &errorPath)
{
    if (::fstatat(folder.fd(), name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return 0;
        throwForErrno(errno, errorPath);
    }
    if (isLoadedVersion(folder, name, false, guard, errorPath))
        return 0;
    const int kept = keepUnder(folder, name, guard, false, errorPath);
    folder.flush(fileOnIt);
    return kept;
}

// What the new file took the place of, now at the hidden name `aside`: gone
// where it is the loaded version or was kept before (`linked`), else kept
// under a name of its own. Returns the try kept, 0 when none was needed.
int settleAside(const Folder &folder, const std::string &aside, const Guard &guard,
                const struct stat *linked, const std::string &errorPath)
{
    struct stat info {};
    if (::fstatat(folder.fd(), aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throwForErrno(errno, errorPath);
    const bool keptBefore =
        linked != nullptr && info.st_dev == linked->st_dev && info.st_ino == linked->st_ino;
    if (keptBefore || isLoadedVersion(folder, aside, true, guard, errorPath)) {
        ::unlinkat(folder.fd(), aside.c_str(), 0);
        return 0;
    }
    return keepUnder(folder, aside, guard, true, errorPath);
}

} // namespace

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

namespace {

// Puts the complete temporary file in the place of the note `name` and keeps
// what it takes the place of where that is another program's version.
// Returns the try kept, 0 when nothing was.
int commitOver(TempFile &temp, const Folder &folder, const std::string &name, const Guard &guard,
               FileStamp *written, const std::string &errorPath)
{
    const int dir = folder.fd();
    FileDescriptor spare;
    const std::string aside = temp.closeNamed(spare, errorPath);
    betweenSteps("written");
    int kept = 0;
    if (guard.overAnything) {
        if (::renameat(dir, aside.c_str(), dir, name.c_str()) != 0)
            throwForErrno(errno, errorPath);
        temp.commit();
    }
    // A note that another program takes away and brings back while we look
    // sends us round again; twice is more than any real program does.
    for (int round = 0; !guard.overAnything; ++round) {
        struct stat linked {};
        kept = keepWhatStands(folder, name, guard, spare.get(), linked, errorPath);
        betweenSteps("judged");
        if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
            // The replaced file is now at our hidden name, out of every other
            // program's way: what it holds is what it held at the moment the
            // new file took its place.
            temp.commit();
            betweenSteps("exchanged");
            try {
                if (const int late =
                        settleAside(folder, aside, guard, kept != 0 ? &linked : nullptr, errorPath))
                    kept = late;
            } catch (...) {
                // It cannot be kept: it goes back, and the save fails.
                if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0)
                    ::unlinkat(dir, aside.c_str(), 0);
                folder.flush(spare.get());
                throw;
            }
            break;
        }
        if (errno == ENOENT) {
            // Nothing at the note's name: the new file takes it, but never the
            // place of a file that came meanwhile.
            if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) {
                temp.commit();
                break;
            }
            if (errno == EEXIST && round < 2)
                continue;
        }
        if (!cannotExchange(errno))
            throwForErrno(errno, errorPath);
        // This file system cannot exchange two names: what stood at the note's
        // name was judged (and kept) just above, and a write of another
        // program between that look and this rename is lost.
        if (::renameat(dir, aside.c_str(), dir, name.c_str()) != 0)
            throwForErrno(errno, errorPath);
        temp.commit();
        break;
    }
    folder.flush(spare.get());
    struct stat info {};
    if (written != nullptr && ::fstat(spare.get(), &info) == 0)
        *written = stampOf(info);
    return kept;
}

} // namespace

int replaceFile(const std::string &path, std::span<const std::string_view> parts,
                const Guard &guard, FileStamp *written)
{
    // Only a note loaded through a link (or written over whatever is there)
    // follows it: a link that another program put in the note's place is its
    // change, kept as it is, and its target is never written.
    const bool follow = guard.overAnything || guard.followLink;
    const std::string target = follow ? finalTarget(path) : path;
    const std::string name = nameOf(target);
    const Folder folder(folderOf(target), target);
    struct stat existing {};
    const bool exists = ::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        throwForErrno(errno, target);
    NoteFacts facts;
    facts.exists = exists;
    facts.link = exists && S_ISLNK(existing.st_mode);
    facts.plainFile = S_ISREG(existing.st_mode);
    // A file without a write bit is read-only for root as well, whom the open
    // would let through: as a read-only file on Windows is.
    facts.writeBit = (existing.st_mode & 0222) != 0;
    SaveWay way = chooseSaveWay(facts);
    if (way == SaveWay::RefuseNotAFile || way == SaveWay::RefuseReadOnly)
        throw EInOutError(IoError::AccessDenied);
    FileDescriptor note;
    if (way != SaveWay::NewFile) {
        note = openNote(folder.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW, target);
        // Another save may have renamed its file over the note since the look
        // above, leaving that file with no name at all: what counts is the
        // file opened, and one without other names has no links to keep.
        if (::fstat(note.get(), &existing) != 0)
            throwForErrno(errno, target);
        facts.otherNames = existing.st_nlink > 1;
        facts.readable = ::faccessat(folder.fd(), name.c_str(), R_OK, AT_EACCESS) == 0;
        way = chooseSaveWay(facts);
    }
    betweenSteps("looked");

    if (way != SaveWay::NewFile)
        removeLeftoverCopies(folder.fd(), name);
    removeLeftoverTempFiles(folderOf(target));
    if (way == SaveWay::NewFile || way == SaveWay::Replace) {
        TempFile temp(folder, target, way == SaveWay::NewFile ? 0666 : 0600);
        // Whether a new file can take the note's access shows only in trying.
        facts.accessCarried =
            way == SaveWay::NewFile || copyAccess(note.get(), existing, temp.fd());
        way = chooseSaveWay(facts);
        if (way == SaveWay::NewFile || way == SaveWay::Replace) {
            writeParts(temp.fd(), parts, target);
            note.close();
            return commitOver(temp, folder, name, guard, written, target);
        }
    }
    if (way != SaveWay::InPlace)
        throw EInOutError(IoError::AccessDenied);
    const int kept = writeInPlace(folder, name, note.get(), existing, parts, guard, target);
    struct stat info {};
    if (written != nullptr && ::fstat(note.get(), &info) == 0)
        *written = stampOf(info);
    return kept;
}

int deleteFile(const std::string &path, const Guard &guard) noexcept
{
    try {
        // unlink() asks only the folder; the note's own write permission
        // decides, as it does on Windows. A file without a write bit is
        // read-only for root as well, whom the access check lets through.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return 0;
        const bool link = S_ISLNK(info.st_mode);
        if (!link
            && ((info.st_mode & 0222) == 0
                || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
            return 0;
        const std::string name = nameOf(path);
        const Folder folder(folderOf(path), path);
        const int dir = folder.fd();
        // Until the folder is flushed, a power cut can bring the note back. A
        // folder that may be written but not listed cannot be flushed itself:
        // there syncfs on the note, opened before it goes, writes out the
        // whole file system, the folder's names among it.
        const FileDescriptor held(
            folder.listable() || link
                ? -1
                : ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A note loaded through its link is deleted as a link: its target
        // stays, and with it every byte anyone wrote.
        if (link && guard.followLink) {
            if (::unlinkat(dir, name.c_str(), 0) == 0)
                folder.flush(held.get());
            return 0;
        }
        struct stat linked {};
        int kept = keepWhatStands(folder, name, guard, held.get(), linked, path);
        betweenSteps("looked");
        const std::string aside = tempFileName();
        if (::renameat(dir, name.c_str(), dir, aside.c_str()) != 0) {
            // The note stays: the name kept for it is a second name of the
            // same file, of no use.
            if (kept != 0)
                ::unlinkat(dir, guard.keptName(kept).c_str(), 0);
            return 0;
        }
        // Out of every other program's way: what it holds now is what the
        // note held when it went.
        betweenSteps("moved aside");
        try {
            if (const int late =
                    settleAside(folder, aside, guard, kept != 0 ? &linked : nullptr, path))
                kept = late;
        } catch (...) {
            // Another program's version that cannot be kept: the note stays,
            // back at its name unless another file took it meanwhile.
            if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0
                && cannotExchange(errno))
                ::renameat(dir, aside.c_str(), dir, name.c_str());
        }
        folder.flush(held.get());
        return kept;
    } catch (...) {
        // Deleting a note reports nothing: the note stays.
        return 0;
    }
}

bool isLink(const std::string &path) noexcept
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace store::os
