#pragma once

#include <optional>
#include <string>
#include <string_view>

// The store's strings are UTF-8; Windows file names are UTF-16. Windows builds only.
namespace store::os {

// UTF-16 for `text`, or nothing when `text` is not valid UTF-8 (such a name
// would reach a file whose name differs from the title).
std::optional<std::wstring> toUtf16(std::string_view text);

// UTF-8 for `text`, or nothing when `text` is not valid UTF-16 (a name holding
// a lone surrogate, which NTFS allows but no UTF-8 title can address).
std::optional<std::string> toUtf8(std::wstring_view text);

} // namespace store::os
