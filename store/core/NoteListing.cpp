#include "store/core/NoteListing.h"

#include "store/core/NoteNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace store::core {

namespace {

// A backslash inside a name (possible on POSIX) could never be addressed by a
// title, which reads it as a folder separator.
bool isAddressable(std::string_view name)
{
    return name.find('\\') == std::string_view::npos;
}

// The entries in listing order (listsBefore), as indexes. A folder may hold
// thousands of entries, and their names often share a long start ("notitie 1",
// "notitie 2"): each entry gets a key from the bytes after the start they all
// share, and most pairs are told apart by their keys alone.
} // namespace

std::vector<std::size_t> NoteListing::listingOrder(const FolderEntries &entries) const
{
    const std::size_t count = entries.size();
    const std::string_view front = count == 0 ? std::string_view() : entries.name(0);
    std::size_t shared = front.size();
    for (std::size_t i = 0; i < count; ++i)
        shared = foldedCommonLength(front.substr(0, shared), entries.name(i));
    struct Keyed {
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    reserveLarge(keyed, count, hint_);
    for (std::size_t i = 0; i < count; ++i)
        keyed.push_back({listingKey(entries.name(i), shared), i});
    std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed &a, const Keyed &b) {
        return a.key != b.key ? a.key < b.key
                              : listsBefore(entries.name(a.index), entries.name(b.index));
    });
    std::vector<std::size_t> sorted;
    reserveLarge(sorted, count, hint_);
    for (const Keyed &entry : keyed)
        sorted.push_back(entry.index);
    return sorted;
}

void NoteListing::takeTitles(std::string &bytes, std::vector<std::size_t> &ends)
{
    // Where the last room made was more than the titles took, the titles move
    // to the front; one folder of notes fills its room exactly.
    found_.erase(0, found_.size() - foundUsed_);
    bytes = std::move(found_);
    // The list's row r is the title that the walk found (n - 1 - r)th; it ends
    // where the one found just before it starts, the last row at the end.
    ends = std::move(usedAfter_);
    std::reverse(ends.begin(), ends.end());
    for (std::size_t row = 0; row + 1 < ends.size(); ++row)
        ends[row] = foundUsed_ - ends[row + 1];
    if (!ends.empty())
        ends.back() = foundUsed_;
    found_ = std::string();
    foundUsed_ = 0;
    usedAfter_ = std::vector<std::size_t>();
}

void NoteListing::makeRoom(std::size_t titles, std::size_t bytes)
{
    // At least double, or a walk of many folders would copy the titles found
    // so far once for every folder.
    reserveLarge(usedAfter_, titles, hint_);
    if (found_.size() - foundUsed_ >= bytes)
        return;
    const std::size_t grownSize =
        found_.empty() ? bytes : std::max(found_.size() * 2, foundUsed_ + bytes);
    std::string grown;
    grown.reserve(grownSize);
    hint_(grown.data(), grownSize);
    grown.resize(grownSize);
    std::memcpy(grown.data() + grownSize - foundUsed_, found_.data() + found_.size() - foundUsed_,
                foundUsed_);
    found_ = std::move(grown);
}

void NoteListing::addTitle(std::string_view folders, std::string_view name)
{
    const std::size_t size = folders.size() + name.size();
    char *start = found_.data() + found_.size() - foundUsed_ - size;
    std::memcpy(start, folders.data(), folders.size());
    std::memcpy(start + folders.size(), name.data(), name.size());
    foundUsed_ += size;
    usedAfter_.push_back(foundUsed_);
}

bool NoteListing::entersFolder(std::string_view titlePrefix) const
{
    return isValidFolders(titlePrefix, rules_);
}

std::vector<std::size_t> NoteListing::addFolder(const FolderEntries &entries,
                                                const std::string &titlePrefix)
{
    const std::vector<std::size_t> sorted = listingOrder(entries);

    addNotes(entries, sorted, titlePrefix);

    std::vector<std::size_t> subfolders;
    for (const std::size_t index : sorted) {
        const FolderEntries::Entry &entry = entries.entries[index];
        if (entry.isFolder && !entry.isHidden && isAddressable(entries.name(index)))
            subfolders.push_back(index);
    }
    return subfolders;
}

void NoteListing::addNotes(const FolderEntries &entries, const std::vector<std::size_t> &sorted,
                           const std::string &titlePrefix)
{
    // Where only the extension's letter case differs (Report.TXT), a title
    // opens the file named exactly title + ".txt" if there is one, else the
    // first variant in listing order; list only the file it opens.
    // Looked up only for such a name: most folders hold none.
    std::set<std::string_view> names;
    std::set<std::string_view> variantStems;
    // The notes are picked first and copied after, so that their room is made
    // once, exactly.
    std::vector<std::string_view> stems;
    reserveLarge(stems, sorted.size(), hint_);
    std::size_t bytes = 0;
    for (const std::size_t index : sorted) {
        const std::string_view name = entries.name(index);
        if (entries.entries[index].isFolder || !hasNoteExtension(name) || !isAddressable(name))
            continue;
        const std::string_view stem = name.substr(0, name.size() - kNoteExtension.size());
        if (name.substr(stem.size()) != kNoteExtension) {
            if (names.empty()) {
                for (std::size_t other = 0; other < entries.size(); ++other)
                    names.insert(entries.name(other));
            }
            if (names.contains(std::string(stem) + std::string(kNoteExtension))
                || !variantStems.insert(stem).second)
                continue;
        }
        if (isValidTitleIn(titlePrefix, stem, rules_)) {
            stems.push_back(stem);
            bytes += titlePrefix.size() + stem.size();
        }
    }
    makeRoom(stems.size(), bytes);
    for (const std::string_view stem : stems)
        addTitle(titlePrefix, stem);
}

} // namespace store::core
