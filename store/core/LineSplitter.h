#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace store::core {

// Cuts the bytes of a note file, arriving in blocks, into lines. A line ends
// at CR LF, a lone LF or a lone CR; a last line without a line end is a line
// too. Every other byte, NUL and byte 26 included, is text. Lines that lie
// within one block go out as views into it; only a line that straddles
// blocks is gathered in a buffer.
class LineSplitter {
public:
    // Takes each line, valid during that call only.
    using LineSink = std::function<void(std::string_view line)>;

    explicit LineSplitter(LineSink onLine) : onLine_(std::move(onLine)) {}

    void feed(std::string_view block);
    // The end of the file: hands out an unfinished last line.
    void finish();

private:
    LineSink onLine_;
    std::string partial_;
    bool inLine_ = false;  // partial_ holds the start of a line (maybe empty)
    bool afterCr_ = false; // the previous block ended in CR; an LF now belongs to it
};

} // namespace store::core
