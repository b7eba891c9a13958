#include "store/core/NoteListing.h"

#include "store/core/NoteNames.h"

#include <algorithm>
#include <array>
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

} // namespace

void NoteListing::pickEntries(const FolderEntries &entries, const std::string &titlePrefix)
{
    // In the order the folder hands the entries over, which is the order of
    // their names in memory: a folder of 200,000 long names is far larger
    // than any cache, and the listing order is another order altogether.
    picked_.clear();
    reserveLarge(picked_, entries.size(), hint_);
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
            if (!isValidTitleIn(titlePrefix, stem, rules_))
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
        picked_.push_back({0, static_cast<std::uint32_t>(index), kind});
    }
}

// The picked entries in listing order (listsBefore). Their names often share a
// long start ("notitie 1", "notitie 2"): each gets a key from the bytes after
// the start they all share, and most pairs are told apart by their keys alone.
void NoteListing::sortPicked(const FolderEntries &entries)
{
    const std::string_view front =
        picked_.empty() ? std::string_view() : entries.name(picked_.front().index);
    std::size_t shared = front.size();
    for (const Picked &entry : picked_)
        shared = foldedCommonLength(front.substr(0, shared), entries.name(entry.index));
    for (Picked &entry : picked_)
        entry.key = listingKey(entries.name(entry.index), shared);
    const auto byName = [&entries](const Picked &a, const Picked &b) {
        return listsBefore(entries.name(a.index), entries.name(b.index));
    };
    if (picked_.size() < kFewForKeySort) {
        std::sort(picked_.begin(), picked_.end(), [&byName](const Picked &a, const Picked &b) {
            return a.key != b.key ? a.key < b.key : byName(a, b);
        });
        return;
    }
    sortByKeys();
    // Names with equal keys, by the names themselves.
    for (auto run = picked_.begin(); run != picked_.end();) {
        const auto end = std::find_if(run + 1, picked_.end(),
                                      [&](const Picked &entry) { return entry.key != run->key; });
        std::sort(run, end, byName);
        run = end;
    }
}

void NoteListing::sortByKeys()
{
    // One byte of the keys per pass, from the lowest, each pass keeping the
    // order of the one before among equal bytes; a byte that every key has
    // alike needs no pass. A comparing sort takes log n steps for each entry,
    // a mispredicted branch among them: this takes at most eight.
    constexpr int kBytes = sizeof(std::uint64_t);
    std::array<std::array<std::size_t, 256>, kBytes> counts{};
    for (const Picked &entry : picked_) {
        for (int byte = 0; byte < kBytes; ++byte)
            ++counts[byte][(entry.key >> (8 * byte)) & 0xFF];
    }
    sorting_.clear();
    reserveLarge(sorting_, picked_.size(), hint_);
    sorting_.resize(picked_.size());
    for (int byte = 0; byte < kBytes; ++byte) {
        std::array<std::size_t, 256> &next = counts[byte];
        if (next[(picked_.front().key >> (8 * byte)) & 0xFF] == picked_.size())
            continue;
        // Where the entries of each byte value start.
        for (std::size_t at = 0; std::size_t & count : next)
            at += std::exchange(count, at);
        for (const Picked &entry : picked_)
            sorting_[next[(entry.key >> (8 * byte)) & 0xFF]++] = entry;
        picked_.swap(sorting_);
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
                                                const std::string &titlePrefix)
{
    pickEntries(entries, titlePrefix);
    sortPicked(entries);
    addNotes(entries, titlePrefix);
    std::vector<std::size_t> subfolders;
    for (const Picked &entry : picked_) {
        if (entry.kind == Kind::Subfolder)
            subfolders.push_back(entry.index);
    }
    return subfolders;
}

void NoteListing::addNotes(const FolderEntries &entries, const std::string &titlePrefix)
{
    // Of the case variants of one stem only the first in listing order.
    std::set<std::string_view> variantStems;
    std::size_t titles = 0;
    std::size_t bytes = 0;
    for (Picked &entry : picked_) {
        if (entry.kind == Kind::Subfolder)
            continue;
        const std::string_view name = entries.name(entry.index);
        const std::string_view stem = name.substr(0, name.size() - kNoteExtension.size());
        if (entry.kind == Kind::CaseVariant && !variantStems.insert(stem).second) {
            entry.kind = Kind::LaterCaseVariant;
            continue;
        }
        ++titles;
        bytes += titlePrefix.size() + stem.size();
    }
    // Room made once, exactly, for the notes picked.
    makeRoom(titles, bytes);
    // The names are read in listing order, which jumps about in memory: each
    // is asked for well before it is copied, so that many are on their way at
    // once rather than one after the other.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < picked_.size(); ++at) {
        if (at + kAhead < picked_.size())
            __builtin_prefetch(entries.name(picked_[at + kAhead].index).data());
        const Picked &entry = picked_[at];
        if (entry.kind == Kind::Note || entry.kind == Kind::CaseVariant) {
            const std::string_view name = entries.name(entry.index);
            addTitle(titlePrefix, name.substr(0, name.size() - kNoteExtension.size()));
        }
    }
}

} // namespace store::core
