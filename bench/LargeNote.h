#pragma once

#include <string>

namespace bench {

// The large note the benchmarks measure with: 200,000 lines of 98 characters and
// CR LF, a few of them not ASCII: 20 MB.
inline std::string manyLines()
{
    std::string text;
    text.reserve(200'000 * 101);
    for (int i = 0; i < 200'000; ++i) {
        std::string line = "regel " + std::to_string(i) + " met een café en wat tekst ";
        line.resize(98, i % 7 == 0 ? ' ' : 'x');
        text.append(line).append("\r\n");
    }
    return text;
}

} // namespace bench
