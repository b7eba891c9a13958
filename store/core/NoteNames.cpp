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

bool isExtensionCaseVariant(std::string_view variant, std::string_view name)
{
    if (variant == name || variant.size() != name.size() || !hasNoteExtension(variant))
        return false;
    const std::size_t stem = name.size() - kNoteExtension.size();
    return variant.substr(0, stem) == name.substr(0, stem)
           && equalIgnoringCase(variant.substr(stem), name.substr(stem));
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
