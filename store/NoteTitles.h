#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Note titles, packed for lists of many thousands: the titles' bytes one after
// another in `bytes`, and in `ends`, ascending, where each title ends (a title
// starts where the one before it ends). A title is read through operator[]
// alone, which a list can do for the rows it shows, without a string for each.
struct NoteTitles {
    std::string bytes;
    std::vector<std::size_t> ends;

    std::size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    std::string_view operator[](std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(bytes).substr(begin, ends[index] - begin);
    }
    // Every title as a string of its own.
    std::vector<std::string> strings() const
    {
        std::vector<std::string> titles;
        titles.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            titles.emplace_back((*this)[i]);
        return titles;
    }
};

} // namespace store
