#pragma once

#include "store/core/FolderEntries.h"
#include "store/core/LargeBuffers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The listing's fast path: what lists one folder of hundreds of thousands of
// notes in about the time a bare read of the folder takes. Each piece gives
// what a plain rule of NoteNames.h gives, only sooner; the fuzz target
// zimrel_fuzz_order holds the sort to sortForListing.
namespace store::core {

// Sorts one folder's entries into the order sortForListing puts them in,
// without comparing most names byte by byte. Their names often share a long
// start ("notitie 1", "notitie 2"): each gets an eight-byte key from the bytes
// after the start they all share, and most pairs are told apart by their keys
// alone; a big folder is sorted by its keys a byte at a time (radix), not by
// comparing them.
class FastListingSort {
public:
    // `hint` is told of every large buffer before it is first written.
    explicit FastListingSort(PageHint hint) : hint_(hint) {}

    // `order`: indexes into `entries`, put in the listing order of their names.
    void sort(std::vector<std::uint32_t> &order, const FolderEntries &entries);

private:
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
    };
    // Puts keyed_ in the order of their keys, equal keys as they were.
    void sortByKeys();
    // Below this many entries a comparing sort is quicker.
    static constexpr std::size_t kFewForKeySort = 256;

    PageHint hint_;
    // Kept from folder to folder, so that their room is made once.
    std::vector<Keyed> keyed_;
    std::vector<Keyed> sorting_;
};

// The keys: names that all agree, a to z read as A to Z, in their first `from`
// bytes (foldedCommonLength) get as key their next eight bytes read so, so
// that a smaller key lists before; equal keys leave the decision to
// listsBefore. Names hold no NUL byte, so an end is below any byte.
std::size_t foldedCommonLength(std::string_view a, std::string_view b);
std::uint64_t listingKey(std::string_view name, std::size_t from);

// Whether `name` holds a separator (either slash) or a NUL byte, eight bytes
// looked at at once: a big folder's names are many, and some long.
bool hasSeparatorOrNul(std::string_view name);

// Asks for an entry's name to be brought into the cache, ahead of reading it:
// names read in listing order jump about in memory, and many asked for at once
// are on their way together rather than one after the other. A hint only.
inline void prefetchName(const FolderEntries &entries, std::size_t index)
{
    // GCC's and Clang's, the only compilers the build takes (CMakeLists.txt).
    __builtin_prefetch(entries.name(index).data());
}

} // namespace store::core
