#include "store/core/NoteListing.h"

#include "store/core/NoteNames.h"

#include <algorithm>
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

} // namespace

void NoteListing::pickEntries(const FolderEntries &entries, const std::string &titlePrefix,
                              std::string_view path)
{
    // How long a name may be, where the rules bound a path: counted once per
    // folder.
    const std::size_t nameUnits =
        rules_.maxPathUnits == 0
            ? SIZE_MAX
            : rules_.maxPathUnits - std::min(utf16Units(path), rules_.maxPathUnits);
    // In the order the folder hands the entries over, which is the order of
    // their names in memory: a folder of 200,000 long names is far larger
    // than any cache, and the listing order is another order altogether.
    picked_.clear();
    reserveLarge(picked_, entries.size(), hint_);
    kinds_.resize(entries.size());
    // Only needed for a name whose extension is not written ".txt": most
    // folders hold none.
    std::set<std::string_view> names;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string_view name = entries.name(index);
        if (!isAddressable(name))
            continue;
        const FolderEntries::Entry &entry = entries.entries[index];
        Kind kind = Kind::Subfolder;
        if (entry.isFolder) {
            if (entry.isHidden)
                continue;
        } else {
            if (!hasNoteExtension(name))
                continue;
            const std::string_view stem = name.substr(0, name.size() - kNoteExtension.size());
            if (!isValidTitleIn(titlePrefix, stem, rules_)
                || (nameUnits != SIZE_MAX && utf16Units(name) > nameUnits))
                continue;
            kind = Kind::Note;
            if (name.substr(stem.size()) != kNoteExtension) {
                // Where only the extension's letter case differs (Report.TXT),
                // a title opens the file named exactly title + ".txt" if there
                // is one, else the first variant in listing order: list only
                // the file it opens.
                if (names.empty()) {
                    for (std::size_t other = 0; other < entries.size(); ++other)
                        names.insert(entries.name(other));
                }
                if (names.contains(std::string(stem) + std::string(kNoteExtension)))
                    continue;
                kind = Kind::CaseVariant;
            }
        }
        picked_.push_back(static_cast<std::uint32_t>(index));
        kinds_[index] = kind;
    }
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

void NoteListing::startOver(std::string bytes, std::vector<std::size_t> ends)
{
    found_ = std::move(bytes);
    found_.clear();
    foundUsed_ = 0;
    usedAfter_ = std::move(ends);
    usedAfter_.clear();
}

void NoteListing::makeRoom(std::size_t titles, std::size_t bytes)
{
    // At least double, or a walk of many folders would copy the titles found
    // so far once for every folder.
    reserveLarge(usedAfter_, titles, hint_);
    if (found_.size() - foundUsed_ >= bytes)
        return;
    if (foundUsed_ == 0 && found_.capacity() >= bytes) {
        // The room that startOver() was lent, whole: the titles fill it from
        // its back, and one folder read again fills it exactly.
        found_.resize(found_.capacity());
        return;
    }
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
                                                const std::string &titlePrefix,
                                                std::string_view path)
{
    pickEntries(entries, titlePrefix, path);
    sort_.sort(picked_, entries);
    addNotes(entries, titlePrefix);
    std::vector<std::size_t> subfolders;
    for (const std::uint32_t index : picked_) {
        if (kinds_[index] == Kind::Subfolder)
            subfolders.push_back(index);
    }
    return subfolders;
}

void NoteListing::addNotes(const FolderEntries &entries, const std::string &titlePrefix)
{
    // Of the case variants of one stem only the first in listing order.
    std::set<std::string_view> variantStems;
    std::size_t titles = 0;
    std::size_t bytes = 0;
    for (const std::uint32_t index : picked_) {
        Kind &kind = kinds_[index];
        if (kind == Kind::Subfolder)
            continue;
        const std::string_view name = entries.name(index);
        const std::string_view stem = name.substr(0, name.size() - kNoteExtension.size());
        if (kind == Kind::CaseVariant && !variantStems.insert(stem).second) {
            kind = Kind::LaterCaseVariant;
            continue;
        }
        ++titles;
        bytes += titlePrefix.size() + stem.size();
    }
    // Room made once, exactly, for the notes picked.
    makeRoom(titles, bytes);
    // The names are read in listing order, which jumps about in memory: each
    // is asked for well before it is copied.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < picked_.size(); ++at) {
        if (at + kAhead < picked_.size())
            prefetchName(entries, picked_[at + kAhead]);
        const std::uint32_t index = picked_[at];
        if (kinds_[index] == Kind::Note || kinds_[index] == Kind::CaseVariant) {
            const std::string_view name = entries.name(index);
            addTitle(titlePrefix, name.substr(0, name.size() - kNoteExtension.size()));
        }
    }
}

} // namespace store::core
