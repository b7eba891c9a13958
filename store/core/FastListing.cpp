#include "store/core/FastListing.h"

#include "store/core/NoteNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace store::core {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::uint64_t wordAt(std::string_view bytes, std::size_t at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// Exactly when some byte of `word` is zero.
bool hasZeroByte(std::uint64_t word)
{
    return ((word - kOnes) & ~word & (0x80 * kOnes)) != 0;
}

// How many of the first `common` bytes of two names are equal, counted in
// whole eight-byte words. Names in one folder often share a long start
// ("notitie 1", "notitie 2"), which this skips eight bytes at a time.
std::size_t equalWordsLength(std::string_view a, std::string_view b, std::size_t common)
{
    std::size_t i = 0;
    while (i + 8 <= common && wordAt(a, i) == wordAt(b, i))
        i += 8;
    return i;
}

// listsBefore, its equal start skipped a word at a time: bytes that are equal
// decide nothing, neither folded nor as a tie, so the rest decides alone.
bool fastListsBefore(std::string_view a, std::string_view b)
{
    const std::size_t equal = equalWordsLength(a, b, std::min(a.size(), b.size()));
    return listsBefore(a.substr(equal), b.substr(equal));
}

} // namespace

void FastListingSort::sort(std::vector<std::uint32_t> &order, const FolderEntries &entries)
{
    if (order.empty())
        return;
    const std::string_view front = entries.name(order.front());
    std::size_t shared = front.size();
    for (const std::uint32_t index : order)
        shared = foldedCommonLength(front.substr(0, shared), entries.name(index));
    keyed_.clear();
    reserveLarge(keyed_, order.size(), hint_);
    for (const std::uint32_t index : order)
        keyed_.push_back({listingKey(entries.name(index), shared), index});
    const auto byName = [&entries](const Keyed &a, const Keyed &b) {
        return fastListsBefore(entries.name(a.index), entries.name(b.index));
    };
    if (keyed_.size() < kFewForKeySort) {
        std::sort(keyed_.begin(), keyed_.end(), [&byName](const Keyed &a, const Keyed &b) {
            return a.key != b.key ? a.key < b.key : byName(a, b);
        });
    } else {
        sortByKeys();
        // Names with equal keys, by the names themselves.
        for (auto run = keyed_.begin(); run != keyed_.end();) {
            const auto end = std::find_if(
                run + 1, keyed_.end(), [&](const Keyed &entry) { return entry.key != run->key; });
            std::sort(run, end, byName);
            run = end;
        }
    }
    for (std::size_t at = 0; at < order.size(); ++at)
        order[at] = keyed_[at].index;
}

void FastListingSort::sortByKeys()
{
    // One byte of the keys per pass, from the lowest, each pass keeping the
    // order of the one before among equal bytes; a byte that every key has
    // alike needs no pass. A comparing sort takes log n steps for each entry,
    // a mispredicted branch among them: this takes at most eight.
    constexpr int kBytes = sizeof(std::uint64_t);
    std::array<std::array<std::size_t, 256>, kBytes> counts{};
    for (const Keyed &entry : keyed_) {
        for (int byte = 0; byte < kBytes; ++byte)
            ++counts[byte][(entry.key >> (8 * byte)) & 0xFF];
    }
    sorting_.clear();
    reserveLarge(sorting_, keyed_.size(), hint_);
    sorting_.resize(keyed_.size());
    for (int byte = 0; byte < kBytes; ++byte) {
        std::array<std::size_t, 256> &next = counts[byte];
        if (next[(keyed_.front().key >> (8 * byte)) & 0xFF] == keyed_.size())
            continue;
        // Where the entries of each byte value start.
        for (std::size_t at = 0; std::size_t & count : next)
            at += std::exchange(count, at);
        for (const Keyed &entry : keyed_)
            sorting_[next[(entry.key >> (8 * byte)) & 0xFF]++] = entry;
        keyed_.swap(sorting_);
    }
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
        std::uint64_t bytes = wordAt(name, from);
        const std::uint64_t low7 = bytes & (0x7F * kOnes);
        const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;
        const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;
        const std::uint64_t lower = fromA & ~pastZ & ~bytes & (0x80 * kOnes);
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

bool hasSeparatorOrNul(std::string_view name)
{
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        const std::uint64_t word = wordAt(name, i);
        if (hasZeroByte(word) || hasZeroByte(word ^ ('\\' * kOnes))
            || hasZeroByte(word ^ ('/' * kOnes)))
            return true;
    }
    for (; i < name.size(); ++i) {
        if (name[i] == '\\' || name[i] == '/' || name[i] == '\0')
            return true;
    }
    return false;
}

} // namespace store::core
