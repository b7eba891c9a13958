/*
 * Decides from the text alone whether a Windows path holds only ordinary names. isPlainPath skips
 * a leading drive prefix, whose colon is legitimate, then takes the rest name by name between
 * slashes of either kind. It stops at the first name that holds a colon or that isDeviceName
 * matches; an empty path passes.
 */
#include "store/os/Win32Names.h"

#include <array>
#include <cwctype>

namespace store::os {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Length of the prefix that may hold a colon: "X:", "\\?\X:", "\\.\X:".
std::size_t prefixLength(std::wstring_view path)
{
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == L':')
        return 2;
    if (path.size() >= 6 && isSeparator(path[0]) && isSeparator(path[1])
        && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]) && isDriveLetter(path[4])
        && path[5] == L':')
        return 6;
    return 0;
}

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // Equal lengths also keep b[i] in range below.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    return true;
}

bool isDeviceName(std::wstring_view name)
{
    // What counts is the part before the first dot, without trailing spaces.
    name = name.substr(0, name.find(L'.'));
    // "nul .txt" is cut to "nul " and then to "nul", which matches.
    while (!name.empty() && name.back() == L' ')
        name.remove_suffix(1);

    static constexpr std::array<std::wstring_view, 6> fixed = {L"CON", L"PRN",    L"AUX",
                                                               L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view device : fixed) {
        if (equalsIgnoringCase(name, device))
            return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, also with a superscript 1, 2 or 3.
    if (name.size() == 4
        && (equalsIgnoringCase(name.substr(0, 3), L"COM")
            || equalsIgnoringCase(name.substr(0, 3), L"LPT"))) {
        // Exactly four units get here, so COM and COM10 stay ordinary names.
        const wchar_t digit = name[3];
        return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2'
               || digit == L'\u00b3';
    }
    return false;
}

} // namespace

bool isPlainPath(std::wstring_view path)
{
    // C:\a\nul.txt leaves \a\nul.txt, whose names are empty, a and nul.txt; the last gives false.
    path.remove_prefix(prefixLength(path));
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::wstring_view name = path.substr(0, end);
        if (name.find(L':') != std::wstring_view::npos || isDeviceName(name))
            return false;
        // The last name has no separator after it, and removing end + 1 units there would overrun
        // the view.
        path.remove_prefix(end < path.size() ? end + 1 : end);
    }
    return true;
}

} // namespace store::os
