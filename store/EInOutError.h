#pragma once

#include <stdexcept>
#include <string>

namespace store {

// A failed open, read, write or close of a note file. The code and the English
// message follow the classic run-time error table (2 "File not found",
// 3 "Invalid filename", 5 "Access denied", 101 "Disk Full", ...), which is what
// users and older notes tools know these failures by.
class EInOutError : public std::runtime_error {
public:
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
