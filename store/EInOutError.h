#pragma once

#include <stdexcept>
#include <string>

namespace store {

// The codes of the classic run-time error table that an EInOutError carries,
// which is what users and older notes tools know these failures by. Every
// failure of the store is told by one of them, on every platform:
//
//   condition met by the system                          code            message
//   file not found                                       FileNotFound    "File not found"
//   folder on the way not found, name too long, a title
//     that could reach outside the notes folder          InvalidFilename "Invalid filename"
//   too many open files                                  TooManyOpenFiles "Too many open files"
//   access denied, in use by another process, not a
//     plain file (a folder, a device, a pipe)            AccessDenied    "Access denied"
//   invalid drive                                        InvalidDrive    "Invalid drive specified"
//   no room for the bytes: a full disk, a quota, a file
//     size limit, a write that stored fewer bytes        DiskFull        "Disk Full"
//   not enough memory, a note too large to hold          NotEnoughMemory "Unknown Run-Time error : 008"
//   the write-protected medium family (Windows 19-31,
//     a read-only file system)                           the error + CriticalErrorOffset
//   anything else                                        the system's own error number
//
// Codes without a name of their own get "Unknown Run-Time error : %3.3d".
// The backends map their system's errors onto this (os/PosixErrors.cpp,
// os/Win32Error.cpp); POSIX errors are first taken to the Windows condition
// that means the same, so that a failure reads alike on both.
enum class IoError : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    // Windows' ERROR_NOT_ENOUGH_MEMORY.
    NotEnoughMemory = 8,
    InvalidDrive = 15,
    // Windows' ERROR_WRITE_PROTECT, the first of the write-protected family.
    WriteProtected = 19,
    DiskFull = 101,
};

// Added to the write-protected family's Windows errors (19 to 31).
inline constexpr int kCriticalErrorOffset = 131;

// A failed open, read, write or close of a note file, with the code and the
// English message of the table above.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(IoError code);
    explicit EInOutError(int code);
    EInOutError(int code, const std::string &message);

    int code() const noexcept { return code_; }

    // The message that belongs to a code: "Unknown Run-Time error : 123" for
    // codes without a name of their own.
    static std::string messageFor(int code);

    // "Unknown Run-Time error : %3.3d" whatever the code. A system error number
    // passed on unmapped can equal a named code (EIO is 5) without meaning it.
    static std::string unknownMessageFor(int code);

private:
    int code_;
};

} // namespace store
