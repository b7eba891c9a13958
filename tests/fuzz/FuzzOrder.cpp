// Any names of one folder: the listing's fast sort (radix by eight-byte keys,
// word-at-a-time comparisons) puts them in the very order of the plain rule,
// std::sort by listsBefore. The input, cut at its NUL bytes (no name holds
// one): a start that every name shares, then the names' ends; every end once
// and every two ends joined, so that a short input makes a folder big enough
// for the radix sort, with many names alike in their first bytes or in all but
// their letter case.
#include "FuzzFolder.h"

#include "store/core/FastListing.h"
#include "store/core/FolderEntries.h"
#include "store/core/NoteNames.h"

#include <numeric>

namespace {

constexpr std::size_t kMostNames = 20'000;

std::vector<std::string> namesOf(std::string_view input)
{
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        pieces.push_back(input.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const std::string shared(pieces.front());
    pieces.erase(pieces.begin());
    std::vector<std::string> names;
    for (const std::string_view end : pieces)
        names.push_back(shared + std::string(end));
    for (const std::string_view first : pieces) {
        for (const std::string_view second : pieces) {
            if (names.size() == kMostNames)
                return names;
            names.push_back(shared + std::string(first) + std::string(second));
        }
    }
    return names;
}

std::vector<std::string> inOrder(const std::vector<std::uint32_t> &order,
                                 const store::core::FolderEntries &entries)
{
    std::vector<std::string> names;
    for (const std::uint32_t index : order)
        names.emplace_back(entries.name(index));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    store::core::FolderEntries entries;
    for (const std::string &name : namesOf(asText(data, size)))
        entries.add(name, false, false);
    std::vector<std::uint32_t> plain(entries.size());
    std::iota(plain.begin(), plain.end(), 0u);
    std::vector<std::uint32_t> fast = plain;

    store::core::sortForListing(plain, entries);
    // Kept from input to input, as the listing keeps it from folder to folder.
    static store::core::FastListingSort sort([](void *, std::size_t) noexcept {});
    sort.sort(fast, entries);
    // Names may repeat here, which a folder's never do: the names, not the
    // indexes, must agree.
    require(inOrder(fast, entries) == inOrder(plain, entries),
            "the fast sort lists a folder otherwise than listsBefore");
    return 0;
}
