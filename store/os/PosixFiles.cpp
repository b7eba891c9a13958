// Reading and replacing note files on POSIX systems.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixStamp.h"
#include "store/os/PosixTempNames.h"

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
        : folder_(folder), dir_(folder.fd())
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

    // Flushes the bytes, puts the file in the place of `name` and flushes the
    // folder, which makes the new name durable. A nameless file first gets a
    // name of ours beside it: link() cannot replace a file, rename() can.
    void commitAs(const std::string &name, const std::string &errorPath)
    {
#ifndef ZIMREL_PLANTED_FAULT // tests/store/crash: the broken variant leaves this flush out
        if (::fsync(fd_.get()) != 0)
            throwForErrno(errno, errorPath);
#endif
        if (name_.empty())
            giveName(errorPath);
        // Closed before it takes the note's place, so that an error only the
        // close reports leaves the note as it was; a folder that cannot be
        // flushed itself keeps a second descriptor for syncfs (Folder::flush).
        FileDescriptor spare;
        if (!folder_.listable())
            spare.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (fd_.close() != 0)
            throwForErrno(errno, errorPath);
        if (::renameat(dir_, name_.c_str(), dir_, name.c_str()) != 0)
            throwForErrno(errno, errorPath);
        committed_ = true;
        folder_.flush(spare.get());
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

    // link(), then the folder flushed (the new name durable) and the file closed.
    bool commitAsNew(const std::string &name, const std::string &errorPath)
    {
        if (!link(name, errorPath))
            return false;
        folder_.flush(fd_.get());
        if (fd_.close() != 0)
            throwForErrno(errno, errorPath);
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

    const Folder &folder_;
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
    constexpr std::size_t kMaxName = 255;
    std::string stem = noteName;
    std::string extension;
    if (stem.size() >= 4 && ::strncasecmp(stem.c_str() + stem.size() - 4, ".txt", 4) == 0) {
        extension = stem.substr(stem.size() - 4);
        stem.resize(stem.size() - 4);
    }
    const std::string mark = attempt == 1 ? "~" : '~' + std::to_string(attempt);
    // Cut where a character begins, not within its UTF-8 bytes.
    while (!stem.empty() && stem.size() + mark.size() + extension.size() > kMaxName) {
        do
            stem.pop_back();
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80);
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80) != 0)
            stem.pop_back();
    }
    return stem + mark + extension;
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

// Writes the new text over the note's own bytes: for a note that no new file
// can stand in for (another's note shared through its group, another name of
// it by a hard link, an access control list or attribute we may not set), as
// careful editors do. Before the first byte changes, the old bytes are copied
// beside the note and flushed to disk: a crash or a power cut part-way leaves
// the old text whole in that copy, or the new text whole in the note. A
// failure part-way puts the old bytes back. The copy goes once the new text is
// on disk.
void writeInPlace(const Folder &folder, const std::string &name, int note, const struct stat &old,
                  std::span<const std::string_view> parts, const std::string &errorPath)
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

void replaceFile(const std::string &path, std::span<const std::string_view> parts)
{
    const std::string target = finalTarget(path);
    const std::string name = nameOf(target);
    const Folder folder(folderOf(target), target);
    struct stat existing {};
    const bool exists = ::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        throwForErrno(errno, target);
    FileDescriptor note;
    if (exists) {
        // rename() would replace a read-only file as long as its folder is
        // writable, and a device or folder by a plain file: refuse both first.
        // A file without a write bit is read-only for root as well, whom
        // the open would let through: as a read-only file on Windows is.
        if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0)
            throw EInOutError(IoError::AccessDenied);
        note = openNote(folder.fd(), name.c_str(), O_WRONLY, target);
        // Another save may have renamed its file over the note since the look
        // above, leaving that file with no name at all: what counts is the
        // file opened, and one without other names has no links to keep.
        if (::fstat(note.get(), &existing) != 0)
            throwForErrno(errno, target);
    }

    if (exists)
        removeLeftoverCopies(folder.fd(), name);
    removeLeftoverTempFiles(folderOf(target));
    if (!exists || existing.st_nlink <= 1) {
        TempFile temp(folder, target, exists ? 0600 : 0666);
        if (!exists || copyAccess(note.get(), existing, temp.fd())) {
            writeParts(temp.fd(), parts, target);
            temp.commitAs(name, target);
            return;
        }
    }
    writeInPlace(folder, name, note.get(), existing, parts, target);
}

bool createFile(const std::string &path, std::span<const std::string_view> parts,
                const std::string &accessOf)
{
    const Folder folder(folderOf(path), path);
    // For the saving user alone until it has the model's access, and so where
    // that cannot be carried over.
    TempFile temp(folder, path, 0600);
    const FileDescriptor model(
        ::open(finalTarget(accessOf).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat access {};
    if (model.isOpen() && ::fstat(model.get(), &access) == 0 && S_ISREG(access.st_mode))
        copyAccess(model.get(), access, temp.fd());
    writeParts(temp.fd(), parts, path);
    return temp.commitAsNew(nameOf(path), path);
}

} // namespace store::os
