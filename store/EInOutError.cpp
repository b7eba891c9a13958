/*
 * Turns a run-time error code into an exception whose message is chosen once, at construction. The
 * IoError constructor delegates to the int one, so text and stored code come from the same number.
 */
#include "store/EInOutError.h"

#include <cstdio>

namespace store {

EInOutError::EInOutError(IoError code) : EInOutError(static_cast<int>(code)) {}

EInOutError::EInOutError(int code) : std::runtime_error(messageFor(code)), code_(code) {}

std::string EInOutError::messageFor(int code)
{
    switch (static_cast<IoError>(code)) {
    case IoError::FileNotFound:
        return "File not found";
    case IoError::InvalidFilename:
        return "Invalid filename";
    case IoError::TooManyOpenFiles:
        return "Too many open files";
    case IoError::AccessDenied:
        return "Access denied";
    case IoError::InvalidDrive:
        return "Invalid drive specified";
    case IoError::DiskFull:
        return "Disk Full";
    default:
        break;
    }
    // The fixed words take 25 characters and a 32-bit int at most 11, so the text always fits.
    char text[48];
    std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", code);
    return text;
}

} // namespace store
