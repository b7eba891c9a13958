#pragma once

#include <stdexcept>
#include <string>

namespace store {

// clang-format off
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
//     a read-only file system, no medium)                the error + CriticalErrorOffset
//   anything else                                        the Windows error itself
//
// Codes without a name of their own get "Unknown Run-Time error : %3.3d".
// os/ErrorTable.cpp holds this table for Windows errors; a POSIX error is
// first taken to the Windows error that means the same (os/PosixErrors.cpp),
// one that Windows has no closer word for to its general failure (the
// write-protected family's last), so that a failure reads alike on both and a
// code means the same on both.
// clang-format on
enum class IoError : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    // Windows' ERROR_NOT_ENOUGH_MEMORY.
    NotEnoughMemory = 8,
    InvalidDrive = 15,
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

    int code() const noexcept { return code_; }

    // The message that belongs to a code: "Unknown Run-Time error : 123" for
    // codes without a name of their own.
    static std::string messageFor(int code);

private:
    int code_;
};

} // namespace store
