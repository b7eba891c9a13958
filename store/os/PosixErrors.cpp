#include "store/os/PosixErrors.h"

#include "store/EInOutError.h"

#include <cerrno>
#include <sys/stat.h>

namespace store::os {

namespace {

constexpr int kWriteProtectedBase = 19;
constexpr int kCriticalErrorOffset = 131;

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
        throw EInOutError(parentFolderExists(path) ? 2 : 3);
    case ENOTDIR:
    case ENAMETOOLONG:
        throw EInOutError(3);
    case EMFILE:
    case ENFILE:
        throw EInOutError(4);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
        throw EInOutError(5);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw EInOutError(101);
    case EROFS:
        throw EInOutError(kWriteProtectedBase + kCriticalErrorOffset);
    default:
        throw EInOutError(error, EInOutError::unknownMessageFor(error));
    }
}

} // namespace store::os
