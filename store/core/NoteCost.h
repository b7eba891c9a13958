#pragma once

#include <algorithm>
#include <cstdint>

namespace store::core {

// What opening a note costs the note window, told while the note is read, so
// that a note it could not open in reasonable time and memory is refused
// before the text area gets any of it. Bytes alone do not tell: the text area
// keeps every line as a block of its document, which costs as much as a
// hundred bytes of text, and it lays out the first lines whole, which costs
// nine times as much as the text of a line that is only held.
//
// Measured with bench/OpenProbe.cpp (click to text drawn, peak memory; on a
// two-core virtual machine busy with other builds), per unit of weight below:
//   empty lines (LF), 1 to 4 million:           xx ns, xx bytes a line
//   lines of 100 bytes (CR LF), 20 to 80 MB:    xx ns, xx bytes a byte
//   one line, 5 to 20 MB:                       xx ns, xx bytes a byte
// so that, in units of a byte of text held:
//
//   weight = bytes + kLineWeight * lines + kLongestLineWeight * longest line
//
// where a line's length leaves out its line end. The most a note may weigh,
// kMaxNoteWeight, opened in at most xx s at a peak of xx MB whatever the
// note's shape; the promise is 10 s and 1.5 GB, the rest is left for a
// slower or busier machine.
inline constexpr std::uint64_t kLineWeight = 100;
inline constexpr std::uint64_t kLongestLineWeight = 8;
inline constexpr std::uint64_t kMaxNoteWeight = std::uint64_t{100'000'000};

// The weight of a note read so far: it only grows as more is read, so a note
// is refused as soon as its part read weighs too much.
class NoteCost {
public:
    void addBytes(std::uint64_t count) { bytes_ += count; }
    void addLine(std::uint64_t length)
    {
        ++lines_;
        longestLine_ = std::max(longestLine_, length);
    }

    std::uint64_t weight() const
    {
        return bytes_ + kLineWeight * lines_ + kLongestLineWeight * longestLine_;
    }
    bool tooLarge() const { return weight() > kMaxNoteWeight; }

private:
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t longestLine_ = 0;
};

} // namespace store::core
