#pragma once

#include <algorithm>
#include <cstddef>

namespace store::core {

// Asks the platform to back the memory from `data` on with large pages before
// any of it is first written (os::preferLargePages); a hint only.
using PageHint = void (*)(void *data, std::size_t bytes) noexcept;

// Reserves room for `count` items in `items`, at least double what it holds
// (so that growing step by step stays linear), hinting `hint` of new room.
template <typename Buffer>
void reserveLarge(Buffer &items, std::size_t count, PageHint hint)
{
    if (items.capacity() - items.size() >= count)
        return;
    const std::size_t old = items.capacity();
    items.reserve(std::max(old * 2, items.size() + count));
    if (items.capacity() != old)
        hint(items.data(), items.capacity() * sizeof(*items.data()));
}

} // namespace store::core
