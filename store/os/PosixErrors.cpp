#include "store/os/PosixErrors.h"

#include "store/EInOutError.h"

#include <cerrno>
#include <sys/stat.h>

namespace store::os {

namespace {

// POSIX says ENOENT both for a missing file and for a missing folder on the
// way; Windows tells them apart (file not found, path not found).
bool parentFolderExists(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void throwForErrno(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
        throw EInOutError(parentFolderExists(path) ? IoError::FileNotFound
                                                   : IoError::InvalidFilename);
    case ENOTDIR:
    case ENAMETOOLONG:
        throw EInOutError(IoError::InvalidFilename);
    case EMFILE:
    case ENFILE:
        throw EInOutError(IoError::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
        throw EInOutError(IoError::AccessDenied);
    case ENOMEM:
        throw EInOutError(IoError::NotEnoughMemory);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw EInOutError(IoError::DiskFull);
    case EROFS:
        throw EInOutError(static_cast<int>(IoError::WriteProtected) + kCriticalErrorOffset);
    default:
        throw EInOutError(error, EInOutError::unknownMessageFor(error));
    }
}

} // namespace store::os
