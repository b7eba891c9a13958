#include "store/core/NoteListing.h"

#include "store/core/NoteNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

namespace store::core {

namespace {

// A backslash inside a name (possible on POSIX) could never be addressed by a
// title, which reads it as a folder separator.
bool isAddressable(std::string_view name) { return name.find('\\') == std::string_view::npos; }

// The entries in listing order (listsBefore). A folder may hold thousands of
// entries, and their names often share a long start ("notitie 1", "notitie
// 2"): each entry gets a key from the bytes after the start they all share,
// and most pairs are told apart by their keys alone.
std::vector<const os::FolderEntry *> listingOrder(const std::vector<os::FolderEntry> &entries)
{
    std::size_t shared = entries.empty() ? 0 : entries.front().name.size();
    for (const os::FolderEntry &entry : entries)
        shared = foldedCommonLength(std::string_view(entries.front().name).substr(0, shared),
                                    entry.name);
    struct Keyed {
        std::uint64_t key;
        const os::FolderEntry *entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const os::FolderEntry &entry : entries)
        keyed.push_back({listingKey(entry.name, shared), &entry});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.key != b.key ? a.key < b.key : listsBefore(a.entry->name, b.entry->name);
    });
    std::vector<const os::FolderEntry *> sorted;
    sorted.reserve(entries.size());
    for (const Keyed &entry : keyed)
        sorted.push_back(entry.entry);
    return sorted;
}

} // namespace

NoteListing::NoteListing(const std::string &folder) { visit(folder, {}); }

NoteTitles NoteListing::takeTitles()
{
    NoteTitles titles;
    titles.bytes.assign(found_.get() + foundSize_ - foundUsed_, foundUsed_);
    // The list's row r is the title that the walk found (n - 1 - r)th; it ends
    // where the one found just before it starts, the last row at the end.
    std::vector<std::size_t> &ends = usedAfter_;
    std::reverse(ends.begin(), ends.end());
    for (std::size_t row = 0; row + 1 < ends.size(); ++row)
        ends[row] = foundUsed_ - ends[row + 1];
    if (!ends.empty())
        ends.back() = foundUsed_;
    titles.ends = std::move(ends);
    found_.reset();
    foundSize_ = 0;
    foundUsed_ = 0;
    usedAfter_.clear();
    return titles;
}

void NoteListing::addTitle(std::string_view folders, std::string_view name)
{
    const std::size_t size = folders.size() + name.size();
    if (foundSize_ - foundUsed_ < size) {
        // Not filled first: every byte is written before it is read.
        const std::size_t grownSize =
            std::max({foundSize_ * 2, foundUsed_ + size, std::size_t{4096}});
        std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(grownSize);
        if (foundUsed_ > 0)
            std::memcpy(grown.get() + grownSize - foundUsed_,
                        found_.get() + foundSize_ - foundUsed_, foundUsed_);
        found_ = std::move(grown);
        foundSize_ = grownSize;
    }
    char *start = found_.get() + foundSize_ - foundUsed_ - size;
    std::memcpy(start, folders.data(), folders.size());
    std::memcpy(start + folders.size(), name.data(), name.size());
    foundUsed_ += size;
    usedAfter_.push_back(foundUsed_);
}

void NoteListing::visit(const std::string &path, const std::string &titlePrefix)
{
    // A folder that no title can lead into (a drive's name at the start) is
    // not entered at all: counted as walked there, a folder that a link leads
    // to would never be listed under the path that does lead into it.
    if (!isValidFolders(titlePrefix))
        return;
    os::FolderId id;
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(path, id, entries))
        return;
    if (!visited_.insert(id).second)
        return;
    const std::vector<const os::FolderEntry *> sorted = listingOrder(entries);

    addNotes(sorted, titlePrefix);

    for (const os::FolderEntry *entry : sorted) {
        if (entry->isFolder && !entry->isHidden && isAddressable(entry->name))
            visit(path + entry->name + os::kSeparator, titlePrefix + entry->name + '\\');
    }
}

void NoteListing::addNotes(const std::vector<const os::FolderEntry *> &entries,
                           const std::string &titlePrefix)
{
    // Where only the extension's letter case differs (Report.TXT), a title
    // opens the file named exactly title + ".txt" if there is one, else the
    // first variant in listing order; list only the file it opens.
    // Looked up only for such a name: most folders hold none.
    std::set<std::string_view> names;
    std::set<std::string_view> variantStems;
    for (const os::FolderEntry *entry : entries) {
        const std::string_view name = entry->name;
        if (entry->isFolder || !hasNoteExtension(name) || !isAddressable(name))
            continue;
        const std::string_view stem = name.substr(0, name.size() - kNoteExtension.size());
        if (name.substr(stem.size()) != kNoteExtension) {
            if (names.empty()) {
                for (const os::FolderEntry *other : entries)
                    names.insert(other->name);
            }
            if (names.contains(std::string(stem) + std::string(kNoteExtension))
                || !variantStems.insert(stem).second)
                continue;
        }
        if (isValidTitleIn(titlePrefix, stem))
            addTitle(titlePrefix, stem);
    }
}

} // namespace store::core
