#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace store::core {

// The entries of one folder, packed: a folder may hold hundreds of thousands,
// and a string of its own for each would cost an allocation per entry. The
// names' bytes lie one after another in `names`; an entry's name starts where
// the one before it ends.
struct FolderEntries {
    struct Entry {
        std::size_t nameEnd = 0;
        bool isFolder = false; // a folder, or a link that leads to one
        bool isHidden = false; // a folder the listing must not enter: name starting
                               // with a dot on POSIX, hidden or system attribute on Windows
    };
    std::string names; // UTF-8, no separator
    std::vector<Entry> entries;

    std::size_t size() const { return entries.size(); }
    std::string_view name(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : entries[index - 1].nameEnd;
        return std::string_view(names).substr(begin, entries[index].nameEnd - begin);
    }
    void add(std::string_view name, bool isFolder, bool isHidden)
    {
        names.append(name);
        entries.push_back(Entry{names.size(), isFolder, isHidden});
    }
    void clear()
    {
        names.clear();
        entries.clear();
    }
};

} // namespace store::core
