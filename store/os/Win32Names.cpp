// The names by which Windows reaches a file beside the one the listing shows.
#include "store/os/Os.h"

#include "store/os/Win32Paths.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <optional>

namespace store::os {

namespace {

// Whether `name` is the entry's name as the listing reads it (FindFirstFileW's
// cFileName, the long name), in any letter case, as NTFS compares names.
bool isOwnName(std::wstring_view name, const WIN32_FIND_DATAW &entry)
{
    return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), entry.cFileName, -1,
                                TRUE)
           == CSTR_EQUAL;
}

} // namespace

bool isListedPath(const std::string &path, std::size_t from)
{
    const std::optional<std::wstring> wide = widePath(path);
    const std::optional<std::wstring> folder = toUtf16(path.substr(0, from));
    if (!wide || !folder)
        return true; // refused by the call that follows
    // Each name looked up on its own: a short name anywhere on the way opens
    // the same file as its long name, and FindFirstFileW, given a path without
    // wildcards (the name rules allow none), tells the long one.
    for (std::size_t start = folder->size(); start < wide->size();) {
        std::size_t end = wide->find_first_of(L"\\/", start);
        const bool last = end == std::wstring::npos;
        if (last)
            end = wide->size();
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW(wide->substr(0, end).c_str(), &entry);
        // Nothing there (a new note, a missing folder) or nothing to be seen:
        // not listed yet, or refused by the call that follows.
        if (find == INVALID_HANDLE_VALUE)
            return true;
        FindClose(find);
        if (!isOwnName(std::wstring_view(*wide).substr(start, end - start), entry))
            return false;
        // The listing enters no hidden or system folder.
        if (!last
            && (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace store::os
