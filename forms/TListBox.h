#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// The items of a TListBox: a fixed number of rows, each some bytes, which
// never change; the list replaces its items whole. A row becomes display text
// only when the view asks for it, which it does for the rows it draws; bytes
// that are not UTF-8 show as replacement characters but stay what they were,
// so a caller gets back the very bytes it put in. A kind of items keeps its
// rows as it likes (a block of tens of thousands, say) and answers at().
class TListItems : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TListItems(int count) : count_(count) {}

    int size() const { return count_; }
    // The bytes of `row`, 0 <= row < size(), valid as long as the items are.
    virtual std::string_view at(int row) const = 0;

    // The view asks for the index of every row when it lays the list out:
    // answered without the generic checks' two further virtual calls.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // Replaces every row in place, as the list's setListItems() does with new
    // items: afterwards nothing is selected and there is no keyboard cursor.
    // `change` replaces the rows and returns how many there are now; where it
    // throws, there are none (at() is not asked for any) and the exception
    // goes on. A list of tens of thousands of rows rebuilt so keeps its items
    // and their memory, and the view's ties to them, which take a fifth of a
    // millisecond to make anew.
    template <class Change>
    void replaceRows(Change change)
    {
        beginResetModel();
        try {
            count_ = change();
        } catch (...) {
            count_ = 0;
            endResetModel();
            throw;
        }
        endResetModel();
    }

private:
    int count_;
};

// A list of strings with a single selection and a click event with the classic
// rule: every change of the selection by the user (mouse or keyboard) raises one
// Click after the change; a left click that changes nothing raises one when the
// button is released inside the list; a click that changes the selection raises
// one in all; changes made by the program raise none.
class TListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    explicit TListBox(QWidget *parent = nullptr);

    // Replaces every item; afterwards nothing is selected. Raises no Click.
    void setItems(const std::vector<std::string> &items);
    // The same for items of another kind, which the list takes over: for tens
    // of thousands, without a string of their own each. Gives them back as
    // their own kind, so that the caller can have them replace their rows
    // in place later (TListItems::replaceRows); they live until the list
    // takes other items, or goes.
    template <class Items>
    Items *setListItems(std::unique_ptr<Items> items)
    {
        Items *taken = items.get();
        takeItems(std::move(items));
        return taken;
    }
    int Count() const { return items_->size(); }
    // The item's bytes as they were set (empty outside the list).
    std::string Item(int index) const;
    // Where the item stands in the list's viewport.
    QRect ItemRect(int index) const;

    // The selected row, or -1. Setting -1 clears the selection but keeps the
    // keyboard cursor where it was, so the arrow keys go on from there.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's bytes, or empty when nothing is selected.
    std::string selectedText() const;

    int fontHeight() const;
    void setFontHeight(int pixels);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void takeItems(std::unique_ptr<TListItems> items);
    QList<int> selectedRows() const;
    // Runs the list's own handling of a user event and raises Click when the
    // selection changed in it; tells whether it did.
    template <class Handle>
    bool clickOnChange(Handle handle);

    TListItems *items_;
    bool changedSincePress_ = false;
};

} // namespace forms
