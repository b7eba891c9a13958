#pragma once

#include <string>

namespace store::os {

// Raises the EInOutError that stands for `error` (an errno value) met while
// working on `path`, mapped as the corresponding Windows conditions map.
[[noreturn]] void throwForErrno(int error, const std::string &path);

} // namespace store::os
