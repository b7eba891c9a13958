#pragma once

#include "store/os/Os.h"

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The bytes of a whole file, read and written through its descriptor at
// offsets from its start. POSIX builds only.
namespace store::os {

// How much one read takes at the most.
inline constexpr std::size_t kReadBlock = 1 << 20;

// Writes `parts` one after the other from the start of `fd`; returns the size.
off_t writeParts(int fd, std::span<const std::string_view> parts, const std::string &errorPath);

// Copies all of `from` (from its start) to the start of `to`; returns the size.
off_t copyBytes(int from, int to, const std::string &errorPath);

// Hands all of `fd` (from its start) to `sink`, in large blocks.
void readAll(int fd, const Guard::BlockSink &sink, const std::string &errorPath);

} // namespace store::os
