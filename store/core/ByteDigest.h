#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace store::core {

// A 64-bit digest of a stream of bytes (the XXH64 function, seed 0), taken in
// blocks of any size: equal for equal bytes however they were cut. It tells
// whether a note file still holds the bytes that were loaded without keeping
// a copy of them; two different files agree in it by chance about once in
// 2^64. Fast enough (several gigabytes a second) to run beside every read.
class ByteDigest {
public:
    ByteDigest();

    void add(std::string_view bytes);
    std::uint64_t value() const;

    static std::uint64_t of(std::string_view bytes);

private:
    void addStripe(const unsigned char *stripe);

    std::array<std::uint64_t, 4> lanes_{};
    std::array<unsigned char, 32> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace store::core
