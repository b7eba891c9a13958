/*
 * Computes the 64-bit XXH64 hash, seed 0, of bytes that arrive in blocks of any size. Full stripes
 * of 32 bytes are mixed into four lanes at once, and a shorter rest waits in pending_ for the next
 * block. How the input is cut into blocks therefore does not change the digest.
 */
#include "store/core/ByteDigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace store::core {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// Assembles the bytes lowest first, whatever the machine's byte order, and needs no alignment of
// the pointer.
std::uint64_t load64(const unsigned char *at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

std::uint32_t load32(const unsigned char *at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
           | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input)
{
    // Unsigned overflow wraps here and throughout, and the hash relies on it.
    lane += input * kPrime2;
    return std::rotl(lane, 31) * kPrime1;
}

std::uint64_t mergeRound(std::uint64_t hash, std::uint64_t lane)
{
    hash ^= round(0, lane);
    return hash * kPrime1 + kPrime4;
}

} // namespace

ByteDigest::ByteDigest() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

void ByteDigest::addStripe(const unsigned char *stripe)
{
    for (std::size_t lane = 0; lane < 4; ++lane)
        lanes_[lane] = round(lanes_[lane], load64(stripe + 8 * lane));
}

void ByteDigest::add(std::string_view bytes)
{
    // An empty view may point nowhere, which memcpy must not be given.
    if (bytes.empty())
        return;
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t left = bytes.size();
    total_ += left;
    // A started stripe is completed first, to keep the bytes in order. With 20 bytes pending, a
    // block of 50 gives 12 to fill it, then one stripe directly, and leaves 6 pending.
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min(left, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, at, taken);
        pendingSize_ += taken;
        at += taken;
        left -= taken;
        if (pendingSize_ < pending_.size())
            return;
        addStripe(pending_.data());
        pendingSize_ = 0;
    }
    for (; left >= pending_.size(); at += pending_.size(), left -= pending_.size())
        addStripe(at);
    if (left > 0)
        std::memcpy(pending_.data(), at, left);
    // Whatever was pending has been mixed in by now, so the rest starts at the front of the
    // buffer.
    pendingSize_ = left;
}

// Works on a copy of the state, so more bytes can be added afterwards and the digest asked for
// again.
std::uint64_t ByteDigest::value() const
{
    std::uint64_t hash;
    // Below one full stripe the lanes have taken in nothing, so the hash starts from a constant
    // instead.
    if (total_ >= pending_.size()) {
        hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12)
               + std::rotl(lanes_[3], 18);
        for (const std::uint64_t lane : lanes_)
            hash = mergeRound(hash, lane);
    } else {
        hash = kPrime5;
    }
    hash += total_;

    const unsigned char *at = pending_.data();
    std::size_t left = pendingSize_;
    // The pending bytes go in by eights, then at most one four, then singly: 15 bytes are 8, 4 and
    // three single ones.
    for (; left >= 8; at += 8, left -= 8)
        hash = std::rotl(hash ^ round(0, load64(at)), 27) * kPrime1 + kPrime4;
    if (left >= 4) {
        hash = std::rotl(hash ^ (load32(at) * kPrime1), 23) * kPrime2 + kPrime3;
        at += 4;
        left -= 4;
    }
    for (; left > 0; ++at, --left)
        hash = std::rotl(hash ^ (*at * kPrime5), 11) * kPrime1;

    // Shifts carry high bits down into the low ones, which multiplication alone never does.
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

std::uint64_t ByteDigest::of(std::string_view bytes)
{
    ByteDigest digest;
    digest.add(bytes);
    return digest.value();
}

} // namespace store::core
