#include "store/core/NoteNames.h"

#include "store/core/FastListing.h"

#include <algorithm>
#include <cstdint>

namespace store::core {

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigitOrSuperscript(std::string_view rest)
{
    // 0 to 9, or a superscript 1, 2 or 3 (U+00B9, U+00B2, U+00B3).
    if (rest.size() == 1)
        return rest[0] >= '0' && rest[0] <= '9';
    return rest.size() == 2 && rest[0] == '\xc2'
           && (rest[1] == '\xb9' || rest[1] == '\xb2' || rest[1] == '\xb3');
}

// A device name as Windows reads it: what counts is the part before the first
// dot, without trailing blanks (nul.txt, "lpt1 .txt", Com1.old.txt). Reading
// one would wait for the console, writing would go nowhere.
bool isDeviceName(std::string_view name)
{
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalIgnoringCase(name, device))
            return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, also with a superscript digit.
    return name.size() >= 4
           && (equalIgnoringCase(name.substr(0, 3), "COM")
               || equalIgnoringCase(name.substr(0, 3), "LPT"))
           && isDigitOrSuperscript(name.substr(3));
}

// A name that the system reads as something else than its file, or refuses:
// a device, a colon (a:b.txt is the stream b.txt of the file a, which no
// listing shows), and the characters that no Windows name may hold.
bool isReservedName(std::string_view name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == ':' || c == '"'
            || c == '|' || c == '?' || c == '*')
            return true;
    }
    return isDeviceName(name);
}

// One name of a title, between separators. `last` is the file's own name,
// the others are folders.
TitleFault nameFault(std::string_view name, bool first, bool last, const NameRules &rules)
{
    // Empty (a leading, trailing or doubled separator) and "." would be
    // dropped by the system, so that the title names a file that is listed
    // under another title; ".." leaves the folder.
    if (name.empty() || name == "." || name == "..")
        return TitleFault::Unlisted;
    // A drive letter makes the path absolute, or relative to a drive's own
    // current folder on Windows.
    if (first && name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return TitleFault::Unlisted;
    // A folder's name that the system shortens leads to another folder.
    if (!last && rules.trailingDotsDropped && (name.back() == '.' || name.back() == ' '))
        return TitleFault::Unlisted;
    // The listing never enters a hidden folder.
    if (!last && rules.dotFoldersHidden && name.front() == '.')
        return TitleFault::Unlisted;
    if (rules.reservedNames && isReservedName(name))
        return TitleFault::Reserved;
    return TitleFault::None;
}

} // namespace

TitleFault titleFault(std::string_view title, const NameRules &rules)
{
    if (title.empty() || title.find('\0') != std::string_view::npos)
        return TitleFault::Unlisted;
    // A name that the listing would not show outweighs a reserved one.
    TitleFault fault = TitleFault::None;
    bool first = true;
    for (;;) {
        std::size_t end = 0;
        while (end < title.size() && !isSeparator(title[end]))
            ++end;
        const bool last = end == title.size();
        const TitleFault here = nameFault(title.substr(0, end), first, last, rules);
        if (here == TitleFault::Unlisted)
            return here;
        if (here != TitleFault::None)
            fault = here;
        if (last)
            return fault;
        title.remove_prefix(end + 1);
        first = false;
    }
}

bool isValidFolders(std::string_view folders, const NameRules &rules)
{
    // Any plain last name stands in for the note's own.
    return folders.empty() || isValidTitle(std::string(folders) + 'x', rules);
}

bool isValidTitleIn(std::string_view folders, std::string_view name, const NameRules &rules)
{
    if (hasSeparatorOrNul(name))
        return isValidTitle(std::string(folders) + std::string(name), rules);
    return nameFault(name, folders.empty(), true, rules) == TitleFault::None;
}

std::size_t utf16Units(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte but a continuation byte starts a unit; a four-byte
        // character takes a second one.
        units += (byte & 0xC0) != 0x80 ? 1 : 0;
        units += byte >= 0xF0 ? 1 : 0;
    }
    return units;
}

bool fitsPath(std::string_view folder, std::string_view title, const NameRules &rules)
{
    return rules.maxPathUnits == 0
           || utf16Units(folder) + utf16Units(title) + kNoteExtension.size() <= rules.maxPathUnits;
}

bool hasNoReservedName(std::string_view path, const NameRules &rules)
{
    if (!rules.reservedNames)
        return true;
    // The "\\?\" or "\\.\" before a path and a drive's colon are no names.
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1])
        && (path[2] == '?' || path[2] == '.') && isSeparator(path[3]))
        path.remove_prefix(4);
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':')
        path.remove_prefix(2);
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (isReservedName(path.substr(0, end)))
            return false;
        path.remove_prefix(end < path.size() ? end + 1 : end);
    }
    return true;
}

std::string notePath(const std::string &folder, std::string_view title, const NameRules &rules)
{
    std::string path;
    path.reserve(folder.size() + title.size() + kNoteExtension.size());
    path += folder;
    for (char c : title)
        path += isSeparator(c) ? rules.separator : c;
    path += kNoteExtension;
    return path;
}

bool hasNoteExtension(std::string_view name)
{
    return name.size() > kNoteExtension.size()
           && equalIgnoringCase(name.substr(name.size() - kNoteExtension.size()), kNoteExtension);
}

bool listsBefore(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Equal but for the case of a to z: the bytes, as unsigned numbers.
    return a < b;
}

void sortForListing(std::vector<std::uint32_t> &order, const FolderEntries &entries)
{
    std::sort(order.begin(), order.end(), [&entries](std::uint32_t a, std::uint32_t b) {
        return listsBefore(entries.name(a), entries.name(b));
    });
}

std::size_t fileNameStart(std::string_view path, const NameRules &rules)
{
    const std::size_t last = path.find_last_of(rules.separator);
    return last == std::string_view::npos ? 0 : last + 1;
}

} // namespace store::core
