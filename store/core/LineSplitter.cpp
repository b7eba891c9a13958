/*
 * Hands each line to the sink as soon as its end is seen; feed() carries an unfinished tail or a
 * closing CR into the next call, so finish() must follow the last block.
 */
#include "store/core/LineSplitter.h"

namespace store::core {

void LineSplitter::feed(std::string_view block)
{
    const char *data = block.data();
    const std::size_t size = block.size();
    std::size_t start = 0;
    // An empty block leaves the flag set: "a\r", "", "\nb" still gives no empty line between a and
    // b.
    if (afterCr_ && size > 0) {
        afterCr_ = false;
        if (data[0] == '\n')
            start = 1;
    }
    for (std::size_t i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        const std::string_view piece(data + start, i - start);
        // The piece may be empty here: "ab" then "\n" hands out "ab" from partial_ alone.
        if (inLine_) {
            partial_.append(piece);
            onLine_(partial_);
            partial_.clear();
            inLine_ = false;
        } else {
            onLine_(piece);
        }
        if (c == '\r') {
            if (i + 1 < size) {
                if (data[i + 1] == '\n')
                    ++i;
            } else {
                afterCr_ = true;
            }
        }
        start = i + 1;
    }
    if (start < size) {
        partial_.append(data + start, size - start);
        inLine_ = true;
    }
}

void LineSplitter::finish()
{
    if (inLine_) {
        onLine_(partial_);
        partial_.clear();
        inLine_ = false;
    }
    // Left set, it would swallow an LF opening the next file fed.
    afterCr_ = false;
}

} // namespace store::core
