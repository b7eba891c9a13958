#pragma once

#include "store/os/Os.h"

#include <windows.h>

#include <string>
#include <string_view>

// The bytes of whole files on Windows, read and written in large blocks.
// Windows builds only.
namespace store::os {

// Large blocks: a note of many megabytes takes a handful of calls.
inline constexpr DWORD kBlockSize = 1 << 20;

// Writes all of `bytes` to `file` from where it stands; a disk that stores fewer
// than asked is full.
void writeAll(HANDLE file, std::string_view bytes);

// Hands the bytes of the file at `path` to `sink`, in blocks.
void readWhole(const std::wstring &path, const Guard::BlockSink &sink);

} // namespace store::os
