#include "store/os/Win32Error.h"

#include "store/EInOutError.h"

#include <windows.h>

namespace store::os {

namespace {
// Not in every SDK's headers.
constexpr unsigned long kDiskQuotaExceeded = 1295;
} // namespace

int runTimeErrorCode(unsigned long windowsError) noexcept
{
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
        return static_cast<int>(IoError::FileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
        return static_cast<int>(IoError::InvalidFilename);
    case ERROR_TOO_MANY_OPEN_FILES:
        return static_cast<int>(IoError::TooManyOpenFiles);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return static_cast<int>(IoError::AccessDenied);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return static_cast<int>(IoError::NotEnoughMemory);
    case ERROR_INVALID_DRIVE:
        return static_cast<int>(IoError::InvalidDrive);
    // Besides 112 the table counts "a write that stored fewer bytes than
    // asked" as a full disk. Windows says why a write stored nothing in more
    // words than one: 39 (the disk is full, met through a handle), 1295 (the
    // user's quota is used up) and 223 (larger than the file system allows).
    // Each is that same condition, with the same remedy for the user (make
    // room, or save a smaller text), so each is 101, as ENOSPC, EDQUOT and
    // EFBIG are on POSIX. Passed on as themselves they would read "Unknown
    // Run-Time error : 039" for a plain full disk.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
        return static_cast<int>(IoError::DiskFull);
    default:
        break;
    }
    if (windowsError >= ERROR_WRITE_PROTECT && windowsError <= ERROR_GEN_FAILURE)
        return static_cast<int>(windowsError) + kCriticalErrorOffset;
    return static_cast<int>(windowsError);
}

void throwWindowsError(unsigned long windowsError)
{
    throw EInOutError(runTimeErrorCode(windowsError));
}

void throwLastError()
{
    throwWindowsError(GetLastError());
}

} // namespace store::os
