#pragma once

// Windows error numbers (GetLastError) and the code of the run-time error table
// that each one carries, as store/EInOutError.h describes. Built on every
// platform: a POSIX error is first taken to the Windows error that means the
// same (os/PosixErrors.cpp), so that the table decides once, for both.
namespace store::os {

// The Windows errors that the table or the POSIX backend name, by their
// numbers in the Windows headers (which only Windows builds have).
namespace windows {
inline constexpr unsigned long kFileNotFound = 2;               // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kPathNotFound = 3;               // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kTooManyOpenFiles = 4;           // ERROR_TOO_MANY_OPEN_FILES
inline constexpr unsigned long kAccessDenied = 5;               // ERROR_ACCESS_DENIED
inline constexpr unsigned long kNotEnoughMemory = 8;            // ERROR_NOT_ENOUGH_MEMORY
inline constexpr unsigned long kOutOfMemory = 14;               // ERROR_OUTOFMEMORY
inline constexpr unsigned long kInvalidDrive = 15;              // ERROR_INVALID_DRIVE
inline constexpr unsigned long kNotSameDevice = 17;             // ERROR_NOT_SAME_DEVICE
inline constexpr unsigned long kWriteProtect = 19;              // ERROR_WRITE_PROTECT
inline constexpr unsigned long kNotReady = 21;                  // ERROR_NOT_READY
inline constexpr unsigned long kGenFailure = 31;                // ERROR_GEN_FAILURE
inline constexpr unsigned long kSharingViolation = 32;          // ERROR_SHARING_VIOLATION
inline constexpr unsigned long kHandleDiskFull = 39;            // ERROR_HANDLE_DISK_FULL
inline constexpr unsigned long kNotSupported = 50;              // ERROR_NOT_SUPPORTED
inline constexpr unsigned long kUnexpectedNetworkError = 59;    // ERROR_UNEXP_NET_ERR
inline constexpr unsigned long kNetworkNameDeleted = 64;        // ERROR_NETNAME_DELETED
inline constexpr unsigned long kFileExists = 80;                // ERROR_FILE_EXISTS
inline constexpr unsigned long kAlreadyExists = 183;            // ERROR_ALREADY_EXISTS
inline constexpr unsigned long kInvalidParameter = 87;          // ERROR_INVALID_PARAMETER
inline constexpr unsigned long kDiskFull = 112;                 // ERROR_DISK_FULL
inline constexpr unsigned long kTimeout = 121;                  // ERROR_SEM_TIMEOUT
inline constexpr unsigned long kInvalidName = 123;              // ERROR_INVALID_NAME
inline constexpr unsigned long kFolderNotEmpty = 145;           // ERROR_DIR_NOT_EMPTY
inline constexpr unsigned long kNameTooLong = 206;              // ERROR_FILENAME_EXCED_RANGE
inline constexpr unsigned long kFileTooLarge = 223;             // ERROR_FILE_TOO_LARGE
inline constexpr unsigned long kDeviceError = 1117;             // ERROR_IO_DEVICE
inline constexpr unsigned long kTooManyLinks = 1142;            // ERROR_TOO_MANY_LINKS
inline constexpr unsigned long kUnableToRemoveReplaced = 1175;  // ERROR_UNABLE_TO_REMOVE_REPLACED
inline constexpr unsigned long kUnableToMoveReplacement = 1176; // ERROR_UNABLE_TO_MOVE_REPLACEMENT
inline constexpr unsigned long kUnableToMoveReplacement2 =
    1177;                                                 // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
inline constexpr unsigned long kQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
inline constexpr unsigned long kFileCorrupt = 1392;       // ERROR_FILE_CORRUPT
inline constexpr unsigned long kCannotResolveName = 1921; // ERROR_CANT_RESOLVE_FILENAME
} // namespace windows

// The table's code for a Windows error: the named codes for the conditions the
// table names, the write-protected family plus kCriticalErrorOffset, any other
// error itself.
int runTimeErrorCode(unsigned long windowsError) noexcept;

} // namespace store::os
