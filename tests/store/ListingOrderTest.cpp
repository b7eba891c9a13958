// The order in which a folder's names are listed (listsBefore), and the
// eight-byte key that the listing sorts by in its place: for any two names and
// any start they share (a to z read as A to Z), ordering by the key and, where
// the keys are equal, by listsBefore must be listsBefore itself.
#include "store/core/FastListing.h"
#include "store/core/NoteListing.h"
#include "store/core/NoteNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using store::core::foldedCommonLength;
using store::core::listingKey;
using store::core::listsBefore;

std::string shown(std::string_view name)
{
    std::string text = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

// Fails with the names and the start where sorting by key would put `a` and
// `b` otherwise than listsBefore does.
void expectKeyKeepsTheOrder(std::string_view a, std::string_view b)
{
    const bool before = listsBefore(a, b);
    const bool after = listsBefore(b, a);
    const std::size_t shared = foldedCommonLength(a, b);
    for (std::size_t from = 0; from <= shared; ++from) {
        const std::uint64_t x = listingKey(a, from);
        const std::uint64_t y = listingKey(b, from);
        if ((x != y ? x < y : before) != before || (x != y ? y < x : after) != after) {
            ADD_FAILURE() << shown(a) << " and " << shown(b) << " from byte " << from;
            return;
        }
    }
}

// Pairs in listing order, first before second: the order as NoteNames.h
// states it, not the one NTFS enumerates beyond ASCII.
const std::vector<std::pair<std::string, std::string>> kOrdered = {
    {"a", "B"}, // a to z read as A to Z
    {"@", "a"}, // the bytes around the letters
    {"a", "["},
    {"z", "`"},
    {"z", "{"},
    {"aab", "a_b"}, // '_' after the letters
    {"ab", "AbC"},  // a start first, whatever the case
    {"A", "a"},     // equal but for case: upper case first
    {"Ab", "aB"},   // the first letter that differs decides
    {"aB", "ab"},
    {"z", "é"},       // ASCII before the rest
    {"Éb", "éa"},     // no other letters read in upper case
    {"！", "😀"},      // U+FF01 before U+1F600: code points, not UTF-16 units
    {"\xC1", "\xE1"}, // bytes with their high bit: never folded
    {"Z", "\xE1"},
    {"notitie 10", "Notitie 9"},
    {"notitie 1", "notitie 1a"},
    {"notitie 123456789A", "notitie 123456789b"},
    {"NOTITIE 12345678\xC1", "notitie 12345678\xE1"},
    {"notitie 12345678z", "notitie 12345678\x7F"},
    {"", "a"},
};

TEST(ListingOrderTest, NamesListInTheStatedOrder)
{
    for (const auto &[first, second] : kOrdered) {
        EXPECT_TRUE(listsBefore(first, second)) << shown(first) << " before " << shown(second);
        EXPECT_FALSE(listsBefore(second, first)) << shown(second) << " after " << shown(first);
        EXPECT_FALSE(listsBefore(first, first)) << shown(first);
    }
}

// The same pairs inside longer names, so that the differences fall on every
// byte of a key and on both sides of its eight bytes.
TEST(ListingOrderTest, KeyKeepsTheOrderOfTheStatedPairs)
{
    const std::vector<std::string> starts = {"", "x", "Notitie", "notitie 1", "NOTITIE 1234567"};
    const std::vector<std::string> ends = {"", ".txt", "12345678", "_abcdefghi"};
    for (const auto &[first, second] : kOrdered) {
        for (const std::string &start : starts) {
            for (const std::string &end : ends)
                expectKeyKeepsTheOrder(start + first + end, start + second + end);
        }
    }
}

// Random names that share long starts, built from the bytes where folding
// can go wrong, and random bytes besides (never NUL, which no name holds).
TEST(ListingOrderTest, KeyKeepsTheOrderOfRandomNames)
{
    const std::string edges = "aAzZ@[`{_ 0.~\x7F\x80\xC1\xC3\xDA\xE1\xFA\xFB\xFF\x01";
    std::mt19937 random(19);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto byte = [&] {
        return below(4) == 0 ? static_cast<char>(1 + below(255)) : edges[below(edges.size())];
    };
    const auto name = [&] {
        std::string made(below(25), ' ');
        for (char &c : made)
            c = byte();
        return made;
    };
    for (int round = 0; round < 20'000; ++round) {
        const std::string a = name();
        std::string b = a;
        for (std::size_t changes = 1 + below(2); changes > 0; --changes) {
            const std::size_t at = b.empty() ? 0 : below(b.size());
            switch (below(5)) {
            case 0: // the other letter case
                if (!b.empty()
                    && ((b[at] >= 'a' && b[at] <= 'z') || (b[at] >= 'A' && b[at] <= 'Z')))
                    b[at] = static_cast<char>(b[at] ^ 0x20);
                break;
            case 1:
                if (!b.empty())
                    b[at] = byte();
                break;
            case 2:
                b.resize(at);
                break;
            case 3:
                b += byte();
                break;
            default:
                b = name();
            }
        }
        expectKeyKeepsTheOrder(a, b);
    }
}

// Whole folders listed: the titles come in the reverse of the file names'
// order by listsBefore, whatever the folder's size (small folders and big
// ones are sorted in different ways) and however many names share their keys.
TEST(ListingOrderTest, FoldersAreListedInTheOrderOfTheirNames)
{
    std::mt19937 random(7);
    // Few letters, both cases, and a byte beyond ASCII: many names share
    // long starts, keys, or all but the case of a letter.
    const std::string letters = "aAbB .~\xC3";
    for (const std::size_t count : {2, 255, 256, 257, 5000}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        store::core::FolderEntries entries;
        for (std::size_t i = 0; i < count; ++i) {
            std::string stem(1 + random() % 20, ' ');
            for (char &c : stem)
                c = letters[random() % letters.size()];
            if (std::find(names.begin(), names.end(), stem + ".txt") != names.end())
                continue;
            names.push_back(stem + ".txt");
            entries.add(names.back(), false, false);
        }
        std::sort(names.begin(), names.end(), listsBefore);
        std::vector<std::string> expected;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            const std::string stem = name->substr(0, name->size() - 4);
            // "." and ".." are no titles.
            if (store::core::isValidTitle(stem, store::core::kPosixNames))
                expected.push_back(stem);
        }

        store::core::NoteListing listing(store::core::kPosixNames,
                                         [](void *, std::size_t) noexcept {});
        EXPECT_TRUE(listing.addFolder(entries, "", "/n/").empty());
        std::string bytes;
        std::vector<std::size_t> ends;
        listing.takeTitles(bytes, ends);
        std::vector<std::string> titles;
        for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
            titles.push_back(bytes.substr(begin, ends[i] - begin));
        EXPECT_EQ(titles, expected);
    }
}

} // namespace
