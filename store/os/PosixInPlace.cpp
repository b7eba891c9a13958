#include "store/os/PosixInPlace.h"

#include "store/EInOutError.h"
#include "store/core/NameFit.h"
#include "store/os/PosixBytes.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixKeeping.h"
#include "store/os/PosixLeases.h"
#include "store/os/PosixStamp.h"
#include "store/os/PosixTempFile.h"
#include "store/os/StepSeam.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace store::os {

namespace {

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

} // namespace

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

} // namespace store::os
