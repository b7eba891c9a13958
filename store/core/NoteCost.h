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
// two-core virtual machine busy with other builds (the clock two to three
// times the processor time), each shape at two or three sizes:
//   per line (0.5 to 2 million empty lines;
//     0.2 to 0.8 million lines of 100 bytes)    2.2 to 4.4 us (clock up to 8), 181 bytes
//   per byte of lines only held (20 to 155 MB
//     in lines of 10 KB)                         2 to 12 ns (clock up to 38), 4.8 bytes
//   per byte of the line laid out (one line of
//     5 to 20 MB)                                130 to 250 ns (clock up to 360), 41 bytes
// A byte held costs its time mostly in the kernel clearing fresh memory for
// it, so its time follows its memory. In units of a byte held, with the line
// laid out taken to be the longest (the cursor can bring any line into view):
//
//   weight = bytes + kLineWeight * lines + kLongestLineWeight * longest line
//
// where a line's length leaves out its line end. kMaxNoteWeight holds, in any
// mix of shapes, to about 5 s on the clock of that busy machine (425,000 empty
// lines, 320,000 lines of 100 bytes, one line of 8 MB, or 124 MB in long lines)
// and to about 650 MB: half of the 10 s and of the 1.5 GB that opening a note
// may take, the rest left for a slower or busier machine. (Allowing a quarter
// more, 155 MB in lines of 10 KB took 5.8 s there, 530,000 lines of 100 bytes
// 7.4 s with a line weighing 200.)
inline constexpr std::uint64_t kLineWeight = 300;
inline constexpr std::uint64_t kLongestLineWeight = 15;
inline constexpr std::uint64_t kMaxNoteWeight = 128'000'000;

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
