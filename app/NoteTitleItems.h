#pragma once

#include "forms/TListBox.h"
#include "store/NoteTitles.h"

#include <memory>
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

    // The titles of items that a list handed back (forms::TListBox::
    // takeListItems), for their memory; none where they are other items.
    static store::NoteTitles titlesOf(std::unique_ptr<forms::TListItems> items)
    {
        auto *titled = dynamic_cast<NoteTitleItems *>(items.get());
        return titled != nullptr ? std::move(titled->titles_) : store::NoteTitles();
    }

private:
    store::NoteTitles titles_;
};

} // namespace app
