#include "store/os/PosixErrors.h"

#include "store/EInOutError.h"
#include "store/os/ErrorTable.h"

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

// The Windows error that means what `error` means.
unsigned long windowsErrorFor(int error, const std::string &path)
{
    using namespace windows;
    switch (error) {
    case ENOENT:
        return parentFolderExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case ENAMETOOLONG:
        return kNameTooLong;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    // Windows refuses to open a folder as a file with "access denied".
    case EACCES:
    case EPERM:
    case EISDIR:
        return kAccessDenied;
    case EBUSY:
    case ETXTBSY:
        return kSharingViolation;
    case ENOMEM:
        return kNotEnoughMemory;
    case ENOSPC:
        return kDiskFull;
    case EDQUOT:
        return kQuotaExceeded;
    case EFBIG:
        return kFileTooLarge;
    case EROFS:
        return kWriteProtect;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
        return kNotReady;
#endif
    // Conditions without a code of their own in the table, which then carries
    // the Windows error's number.
    case EIO:
        return kDeviceError;
    case ELOOP:
        return kCannotResolveName;
    case EILSEQ:
        return kInvalidName;
    case EINVAL:
        return kInvalidParameter;
    case EXDEV:
        return kNotSameDevice;
    case EEXIST:
        return kFileExists;
    case ENOTEMPTY:
        return kFolderNotEmpty;
    case EMLINK:
        return kTooManyLinks;
    case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return kNotSupported;
    case ETIMEDOUT:
        return kTimeout;
    // A file server gone, or the file on it.
    case ESTALE:
        return kNetworkNameDeleted;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOTCONN:
    case ECONNRESET:
        return kUnexpectedNetworkError;
#ifdef EUCLEAN
    case EUCLEAN:
        return kFileCorrupt;
#endif
    // Anything else is a failure Windows has no closer word for.
    default:
        return kGenFailure;
    }
}

} // namespace

void throwForErrno(int error, const std::string &path)
{
    throw EInOutError(runTimeErrorCode(windowsErrorFor(error, path)));
}

} // namespace store::os
