/*
 * Raises Windows errors as store::EInOutError: throwLastError takes the calling thread's last
 * error and hands it to throwWindowsError, which has runTimeErrorCode translate it. The
 * compile-time checks tie the constants of namespace windows to the SDK's macros, so a number that
 * differs stops the Windows build.
 */
#include "store/os/Win32Errors.h"

#include "store/EInOutError.h"

#include <windows.h>

namespace store::os {

// The numbers that ErrorTable.h writes out for every platform are the
// system's own. (ERROR_DISK_QUOTA_EXCEEDED is not in every SDK's headers.)
static_assert(windows::kFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(windows::kPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(windows::kTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(windows::kAccessDenied == ERROR_ACCESS_DENIED);
static_assert(windows::kNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(windows::kOutOfMemory == ERROR_OUTOFMEMORY);
static_assert(windows::kInvalidDrive == ERROR_INVALID_DRIVE);
static_assert(windows::kNotSameDevice == ERROR_NOT_SAME_DEVICE);
static_assert(windows::kWriteProtect == ERROR_WRITE_PROTECT);
static_assert(windows::kNotReady == ERROR_NOT_READY);
static_assert(windows::kGenFailure == ERROR_GEN_FAILURE);
static_assert(windows::kSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(windows::kHandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(windows::kNotSupported == ERROR_NOT_SUPPORTED);
static_assert(windows::kUnexpectedNetworkError == ERROR_UNEXP_NET_ERR);
static_assert(windows::kNetworkNameDeleted == ERROR_NETNAME_DELETED);
// A name already taken comes back as either of these two (80 or 183), depending on the call, so
// code that tries for a free name has to test for both.
static_assert(windows::kFileExists == ERROR_FILE_EXISTS);
static_assert(windows::kAlreadyExists == ERROR_ALREADY_EXISTS);
// This one and the next two (1175 to 1177) are ReplaceFileW's own failures; they differ in which
// names the files are left under, so they must stay distinct.
static_assert(windows::kUnableToRemoveReplaced == ERROR_UNABLE_TO_REMOVE_REPLACED);
static_assert(windows::kUnableToMoveReplacement == ERROR_UNABLE_TO_MOVE_REPLACEMENT);
static_assert(windows::kUnableToMoveReplacement2 == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
static_assert(windows::kInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(windows::kDiskFull == ERROR_DISK_FULL);
static_assert(windows::kTimeout == ERROR_SEM_TIMEOUT);
static_assert(windows::kInvalidName == ERROR_INVALID_NAME);
static_assert(windows::kFolderNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(windows::kNameTooLong == ERROR_FILENAME_EXCED_RANGE);
static_assert(windows::kFileTooLarge == ERROR_FILE_TOO_LARGE);
static_assert(windows::kDeviceError == ERROR_IO_DEVICE);
static_assert(windows::kTooManyLinks == ERROR_TOO_MANY_LINKS);
static_assert(windows::kFileCorrupt == ERROR_FILE_CORRUPT);
static_assert(windows::kCannotResolveName == ERROR_CANT_RESOLVE_FILENAME);

void throwWindowsError(unsigned long windowsError)
{
    throw EInOutError(runTimeErrorCode(windowsError));
}

void throwLastError()
{
    // The error is read before the throw unwinds the stack: handles that close on the way out, as
    // in readWhole, can no longer change it. A caller must likewise make no other Win32 call
    // between the failure and this one.
    throwWindowsError(GetLastError());
}

} // namespace store::os
