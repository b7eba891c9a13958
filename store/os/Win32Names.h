#pragma once

#include <string_view>

// Names that Windows gives a meaning other than "the file of that name". Windows
// builds only.
namespace store::os {

// Whether every name in `path` (after its drive, UNC or \\?\ prefix) names a
// plain file or folder. Not so for a device name as the whole name or before a
// dot (CON, nul.txt, Com1.old.txt: reading would wait for the console, writing
// would go nowhere) or for a colon inside a name (a:b.txt is the stream b.txt of
// the file a, which no listing would show).
bool isPlainPath(std::wstring_view path);

} // namespace store::os
