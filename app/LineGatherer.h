#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace unit3 {

// Gathers a note's lines, each followed by CR LF, into one text. One string
// grown line by line to many megabytes is copied and given fresh memory again
// and again, which costs more than the whole rest of reading; blocks of a fixed
// size are gathered first and joined once, into a string of the right size.
class LineGatherer {
public:
    void add(std::string_view line);
    // The text gathered so far; the gatherer starts empty again.
    std::string take();

private:
    std::vector<std::string> blocks_;
    std::size_t total_ = 0;
};

} // namespace unit3
