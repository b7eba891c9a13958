#pragma once

#include "forms/TListBox.h"
#include "store/NoteTitles.h"

#include <string_view>
#include <utility>

namespace app {

// The note titles as the main window's list shows them: taken over packed as
// the store lists them, without a string of their own each.
class NoteTitleItems final : public forms::TListItems {
public:
    explicit NoteTitleItems(store::NoteTitles titles)
        : TListItems(int(titles.size())), titles_(std::move(titles))
    {}

    std::string_view at(int row) const override { return titles_[std::size_t(row)]; }

    // The titles listed anew in place: `list` is given the titles shown so
    // far, as room for the new ones, and returns these.
    template <class List>
    void relist(List list)
    {
        replaceRows([&] {
            titles_ = list(std::move(titles_));
            return int(titles_.size());
        });
    }

private:
    store::NoteTitles titles_;
};

} // namespace app
