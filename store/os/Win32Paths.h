#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The paths of notes as Windows takes them: UTF-16, checked before any call.
// Windows builds only.
namespace store::os {

// `path` as Windows takes it, or the Windows error for a path that must not reach
// it: one that is not UTF-8, holds a name that the name rules reserve (a
// device, a stream, a character Windows refuses: core::hasNoReservedName), or
// is longer than they allow (kNameRules.maxPathUnits).
std::wstring widePathOrThrow(const std::string &path);

// The same for the operations that report nothing.
std::optional<std::wstring> widePath(const std::string &path);

// The folder part of `path`, up to and with its last separator (empty where
// it has none).
std::wstring folderOf(const std::wstring &path);

// Whether the entry at `path`, whose attributes GetFileAttributesW gave as
// `attributes`, is a link: a reparse point whose tag is a name surrogate
// (IsReparseTagNameSurrogate: a symbolic link, a junction), which stands for
// another name, or a file that leads elsewhere (leadsElsewhere). Any other
// reparse point (a file compressed by compact /exe, deduplicated, a
// placeholder of a synchronised folder) is the file itself, read and written
// as any other. A reparse point whose tag cannot be read counts as a link:
// never followed, and kept where it is met. `opened`, where given, is the
// entry opened with FILE_FLAG_OPEN_REPARSE_POINT, which spares an open. The
// one place that tells a link on Windows. Never throws.
bool isLinkEntry(const std::wstring &path, DWORD attributes,
                 HANDLE opened = INVALID_HANDLE_VALUE) noexcept;

// Whether the entry at `path` (`attributes`, `opened` as above) is a file
// with no reparse point whose final path (GetFinalPathNameByHandleW) is
// another name's than its path's: a link that the system shows as a plain
// file, as Wine shows the host's symbolic links. Its path is compared in its
// long, whole form, letter case aside, after its folder's final path: a
// short name, other letters, a folder on the way that is a link make no
// plain file one. Where the system cannot tell, false. Never throws.
bool leadsElsewhere(const std::wstring &path, DWORD attributes,
                    HANDLE opened = INVALID_HANDLE_VALUE) noexcept;

// The file that a link finally leads to, so that the link stays a link and
// its target gets the new text.
std::wstring finalPathOf(const std::wstring &path);

} // namespace store::os
