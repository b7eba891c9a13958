#include "store/os/PosixTempFile.h"

#include "store/os/PosixErrors.h"
#include "store/os/PosixTempNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace store::os {

namespace {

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

} // namespace

TempFile::TempFile(const Folder &folder, const std::string &errorPath, mode_t mode, bool readable)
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

TempFile::~TempFile()
{
    if (!committed_ && !name_.empty())
        ::unlinkat(dir_, name_.c_str(), 0);
}

const std::string &TempFile::closeNamed(FileDescriptor &spare, const std::string &errorPath)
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

bool TempFile::link(const std::string &name, const std::string &errorPath)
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

void TempFile::giveName(const std::string &errorPath)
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

} // namespace store::os
