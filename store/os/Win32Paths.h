#pragma once

#include <optional>
#include <string>

// The paths of notes as Windows takes them: UTF-16, checked before any call.
// Windows builds only.
namespace store::os {

// `path` as Windows takes it, or the Windows error for a path that must not reach
// it: one that is not UTF-8, names a device or a stream, or is too long.
std::wstring widePathOrThrow(const std::string &path);

// The same for the operations that report nothing.
std::optional<std::wstring> widePath(const std::string &path);

// The folder part of `path`, up to and with its last separator (empty where
// it has none).
std::wstring folderOf(const std::wstring &path);

// The file that a symbolic link (or other reparse point) finally leads to, so
// that the link stays a link and its target gets the new text.
std::wstring finalPathOf(const std::wstring &path);

} // namespace store::os
