#include "app/LineGatherer.h"

#include <algorithm>

namespace unit3 {

namespace {
constexpr std::size_t kBlockSize = std::size_t(1) << 20;
}

void LineGatherer::add(std::string_view line)
{
    const std::size_t size = line.size() + 2;
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockSize, size));
    }
    blocks_.back().append(line).append("\r\n");
    total_ += size;
}

std::string LineGatherer::take()
{
    std::string text;
    text.reserve(total_);
    for (const std::string &block : blocks_)
        text += block;
    blocks_.clear();
    total_ = 0;
    return text;
}

} // namespace unit3
