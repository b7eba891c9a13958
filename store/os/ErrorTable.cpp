#include "store/os/ErrorTable.h"

#include "store/EInOutError.h"

namespace store::os {

int runTimeErrorCode(unsigned long windowsError) noexcept
{
    using namespace windows;
    switch (windowsError) {
    case kFileNotFound:
        return static_cast<int>(IoError::FileNotFound);
    case kPathNotFound:
    case kNameTooLong:
        return static_cast<int>(IoError::InvalidFilename);
    case kTooManyOpenFiles:
        return static_cast<int>(IoError::TooManyOpenFiles);
    case kAccessDenied:
    case kSharingViolation:
    // A name that a save or a delete needs is another file's, or the
    // replace of the note could not be made: the note is in use, as far as
    // the user can tell or do anything about it.
    case kAlreadyExists:
    case kUnableToRemoveReplaced:
    case kUnableToMoveReplacement:
    case kUnableToMoveReplacement2:
        return static_cast<int>(IoError::AccessDenied);
    case kNotEnoughMemory:
    case kOutOfMemory:
        return static_cast<int>(IoError::NotEnoughMemory);
    case kInvalidDrive:
        return static_cast<int>(IoError::InvalidDrive);
    // Besides a full disk the table counts "a write that stored fewer bytes
    // than asked" as one. Windows says why a write stored nothing in more
    // words than one: the disk is full (also met through a handle), the
    // user's quota is used up, or the file would be larger than the file
    // system allows. Each is that same condition, with the same remedy for the
    // user (make room, or save a smaller text), so each is DiskFull, as
    // ENOSPC, EDQUOT and EFBIG are on POSIX. Passed on as themselves they
    // would read "Unknown Run-Time error" for a plain full disk.
    case kDiskFull:
    case kHandleDiskFull:
    case kQuotaExceeded:
    case kFileTooLarge:
        return static_cast<int>(IoError::DiskFull);
    default:
        break;
    }
    if (windowsError >= kWriteProtect && windowsError <= kGenFailure)
        return static_cast<int>(windowsError) + kCriticalErrorOffset;
    return static_cast<int>(windowsError);
}

} // namespace store::os
