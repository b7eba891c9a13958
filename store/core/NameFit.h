#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace store::core {

// The longest file name a file system takes, in bytes (POSIX NAME_MAX; no
// more than 255 UTF-16 units on Windows either).
inline constexpr std::size_t kMaxNameBytes = 255;

// `stem` followed by `tail`, the stem shortened where needed, at the start of a
// UTF-8 character, so that the whole takes no more than `maxBytes` bytes and
// `maxUnits` UTF-16 units: the name of a file kept beside a note ("plan~.txt",
// "plan (conflict ...).txt") fits wherever the note's own name fits, and its
// path within the platform's bound on a note's path. The tail is never cut.
std::string fittedName(std::string stem, std::string_view tail,
                       std::size_t maxBytes = kMaxNameBytes,
                       std::size_t maxUnits = std::size_t(-1));

} // namespace store::core
