#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <string>
#include <vector>

namespace forms {

// The items of a TListBox: their bytes, as given, all in one block. A row
// becomes display text only when the view asks for it, which it does for the
// rows it draws; bytes that are not UTF-8 show as replacement characters but
// stay what they were, so a caller gets back the very bytes it put in.
class TListItems : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every item in one step (one reset of the model).
    void assign(const std::vector<std::string> &items);
    // The same for items already packed: `bytes` holds them one after
    // another, and `ends` where each ends, in ascending order. Both are taken
    // over as they are.
    void assign(std::string bytes, std::vector<std::size_t> ends);
    int size() const { return int(ends_.size()); }
    std::string at(int row) const;

    // The view asks for the index of every row when it lays the list out:
    // answered without the generic checks' two further virtual calls.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::string bytes_;
    // Where each item ends in bytes_; an item starts where the one before it ends.
    std::vector<std::size_t> ends_;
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
    // The same for items already packed (TListItems::assign): for tens of
    // thousands, without a copy.
    void setItems(std::string bytes, std::vector<std::size_t> ends);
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
    QList<int> selectedRows() const;
    // Runs the list's own handling of a user event and raises Click when the
    // selection changed in it; tells whether it did.
    template <class Handle>
    bool clickOnChange(Handle handle);

    TListItems *items_;
    bool changedSincePress_ = false;
};

} // namespace forms
