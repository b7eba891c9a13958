#pragma once

#include <algorithm>
#include <cstdint>

namespace store::core {

// What opening a note costs the note window, told while the note is read, so
// that a note it could not open in reasonable time and memory is refused
// before the text area gets any of it. Bytes alone do not tell: the text area
// keeps every line as a block of its document, and it lays out the lines it
// shows whole, the first one at once.
//
// Measured with bench/OpenProbe.cpp, click to text drawn and peak memory, on a
// two-core virtual machine busy with other builds (load 7 to 9, the clock about
// twice the processor time), each shape at two or three sizes:
//   per line (1 to 1.25 million empty lines;
//     0.4 to 1.5 million lines of 32 bytes;
//     0.4 to 0.77 million lines of 101 bytes)   3.7 to 7.5 us on the clock, 180 bytes
//   per byte of lines only held (150 to 197 MB
//     in lines of 10 KB)                         13 to 25 ns on the clock, 4.8 bytes
//   per byte of the line laid out (one line of
//     12.5 and 20 MB)                            190 to 460 ns on the clock, 41 bytes
// A line costs more the more lines there are (a million and a half lines of 32
// bytes took 11 s). A byte held costs its time mostly in the kernel clearing
// fresh memory for it, so its time follows its memory, and in long lines
// memory is what binds. In units of a byte held, with the line laid out taken
// to be the longest (the cursor can bring any line into view):
//
//   weight = bytes + kLineWeight * lines + kLongestLineWeight * longest line
//
// where a line's length leaves out its line end. kMaxNoteWeight is the most a
// note may cost on that busy machine, 8 s on the clock and 1 GB: each shape at
// the bound opened there within it (1.25 million empty lines in 7.0 s and 230
// MB, 1.04 million lines of 32 bytes in 7.2 s and 428 MB, 766,000 lines of 101
// bytes in 5.7 s and 538 MB, 197 MB in lines of 10 KB in 2.6 s and 972 MB, one
// line of 12.5 MB in 2.4 s and 542 MB). A quiet machine opens them two to three
// times faster.
inline constexpr std::uint64_t kLineWeight = 160;
inline constexpr std::uint64_t kLongestLineWeight = 15;
inline constexpr std::uint64_t kMaxNoteWeight = 200'000'000;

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
