#include "store/EInOutError.h"

#include <cstdio>

namespace store {

EInOutError::EInOutError(int code) : EInOutError(code, messageFor(code)) {}

EInOutError::EInOutError(int code, const std::string &message)
    : std::runtime_error(message), code_(code) {}

std::string EInOutError::messageFor(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "Access denied";
    case 15: return "Invalid drive specified";
    case 101: return "Disk Full";
    default: return unknownMessageFor(code);
    }
}

std::string EInOutError::unknownMessageFor(int code)
{
    char text[48];
    std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", code);
    return text;
}

} // namespace store
