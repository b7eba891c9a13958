#pragma once

#include <string>

namespace store::os {

// Raises the EInOutError that stands for `error` (an errno value) met while
// working on `path`: the Windows condition that means the same, mapped as
// store/EInOutError.h describes.
[[noreturn]] void throwForErrno(int error, const std::string &path);

} // namespace store::os
