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
        return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
        return 3;
    case ERROR_TOO_MANY_OPEN_FILES:
        return 4;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return 5;
    case ERROR_INVALID_DRIVE:
        return 15;
    // Besides 112, the errors that also mean "no room for these bytes": the
    // POSIX backend reports a quota or a file size limit as a full disk too.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
        return 101;
    default:
        break;
    }
    if (windowsError >= ERROR_WRITE_PROTECT && windowsError <= ERROR_GEN_FAILURE)
        return static_cast<int>(windowsError) + 131;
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
