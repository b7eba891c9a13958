#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace unit3 {

// Gathers a note's lines, each followed by CR LF, into one text. Told the
// file's size, it takes room for the whole text at once: a text grown line by
// line to many megabytes is copied and given fresh memory again and again, and
// fresh memory is what a large note costs most. The room is only reserved, so
// what the text never fills is never touched.
class LineGatherer {
public:
    explicit LineGatherer(std::uintmax_t fileSize = 0);

    void add(std::string_view line);
    // The text gathered so far; the gatherer starts empty again.
    std::string take();

private:
    std::string text_;
};

// The size of the file that holds a note, or 0 where it cannot be told. Only a
// hint: reading the note is what counts.
std::uintmax_t noteFileSize(const std::string &fileName);

} // namespace unit3
