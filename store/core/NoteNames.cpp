#include "store/core/NoteNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// One name of a title, between separators. `last` is the file's own name,
// the others are folders.
bool isPlainName(std::string_view name, bool first, bool last, const NameRules &rules)
{
    // Empty (a leading, trailing or doubled separator) and "." would be
    // dropped by the system, so that the title names a file that is listed
    // under another title; ".." leaves the folder.
    if (name.empty() || name == "." || name == "..")
        return false;
    // A drive letter makes the path absolute, or relative to a drive's own
    // current folder on Windows.
    if (first && name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return false;
    // A folder's name that the system shortens leads to another folder.
    if (!last && rules.trailingDotsDropped && (name.back() == '.' || name.back() == ' '))
        return false;
    // The listing never enters a hidden folder.
    if (!last && rules.dotFoldersHidden && name.front() == '.')
        return false;
    return true;
}

// Whether `name` holds a separator or a NUL byte. A big folder's names are
// many, and some long: eight bytes are looked at at once.
bool hasSeparatorOrNul(std::string_view name)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    // Exactly when some byte of `word` is zero.
    const auto hasZeroByte = [](std::uint64_t word) {
        return ((word - ones) & ~word & (0x80 * ones)) != 0;
    };
    std::size_t i = 0;
    for (std::uint64_t word = 0; i + 8 <= name.size(); i += 8) {
        std::memcpy(&word, name.data() + i, 8);
        if (hasZeroByte(word) || hasZeroByte(word ^ ('\\' * ones))
            || hasZeroByte(word ^ ('/' * ones)))
            return true;
    }
    for (; i < name.size(); ++i) {
        if (isSeparator(name[i]) || name[i] == '\0')
            return true;
    }
    return false;
}

// How many of the first `common` bytes of two names are equal, counted in
// whole eight-byte words. Names in one folder often share a long start
// ("notitie 1", "notitie 2"), which this skips eight bytes at a time.
std::size_t equalWordsLength(std::string_view a, std::string_view b, std::size_t common)
{
    std::size_t i = 0;
    for (std::uint64_t x = 0, y = 0; i + 8 <= common; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            break;
    }
    return i;
}

} // namespace

bool isValidTitle(std::string_view title, const NameRules &rules)
{
    if (title.empty() || title.find('\0') != std::string_view::npos)
        return false;
    bool first = true;
    for (;;) {
        std::size_t end = 0;
        while (end < title.size() && !isSeparator(title[end]))
            ++end;
        const bool last = end == title.size();
        if (!isPlainName(title.substr(0, end), first, last, rules))
            return false;
        if (last)
            return true;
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
    return isPlainName(name, folders.empty(), true, rules);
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
    // One pass: equal bytes are equal in any case, so only a differing byte
    // needs folding. The first byte that differs only in case decides a tie.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = equalWordsLength(a, b, common);
    int tie = 0;
    for (; i < common; ++i) {
        const char x = a[i];
        const char y = b[i];
        if (x == y)
            continue;
        const auto foldedX = static_cast<unsigned char>(upper(x));
        const auto foldedY = static_cast<unsigned char>(upper(y));
        if (foldedX != foldedY)
            return foldedX < foldedY;
        if (tie == 0)
            tie = static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return tie < 0;
}

std::size_t foldedCommonLength(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = equalWordsLength(a, b, common);
    while (i < common && upper(a[i]) == upper(b[i]))
        ++i;
    return i;
}

std::uint64_t listingKey(std::string_view name, std::size_t from)
{
    std::uint64_t key = 0;
    if (from + 8 <= name.size()) {
        // Eight bytes at once, in upper case: a byte from 'a' to 'z' loses 0x20.
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, name.data() + from, 8);
        constexpr std::uint64_t ones = 0x0101010101010101;
        const std::uint64_t low7 = bytes & (0x7F * ones);
        const std::uint64_t fromA = low7 + (0x80 - 'a') * ones;
        const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * ones;
        const std::uint64_t lower = fromA & ~pastZ & ~bytes & (0x80 * ones);
        bytes -= lower >> 2;
        unsigned char upperBytes[8];
        std::memcpy(upperBytes, &bytes, 8);
        for (unsigned char byte : upperBytes)
            key = key << 8 | byte;
        return key;
    }
    // Past the end of the name the key holds zero bytes, below any byte of a
    // longer name.
    for (std::size_t i = from; i < from + 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(upper(name[i])) : 0u);
    return key;
}

std::size_t fileNameStart(std::string_view path, const NameRules &rules)
{
    const std::size_t last = path.find_last_of(rules.separator);
    return last == std::string_view::npos ? 0 : last + 1;
}

} // namespace store::core
