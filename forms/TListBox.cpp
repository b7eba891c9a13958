#include "forms/TListBox.h"

#include "forms/Fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace forms {

void TListItems::assign(const std::vector<std::string> &items)
{
    std::size_t total = 0;
    for (const std::string &item : items)
        total += item.size();
    beginResetModel();
    bytes_.clear();
    bytes_.shrink_to_fit();
    bytes_.reserve(total);
    ends_.clear();
    ends_.shrink_to_fit();
    ends_.reserve(items.size());
    for (const std::string &item : items) {
        bytes_ += item;
        ends_.push_back(bytes_.size());
    }
    endResetModel();
}

void TListItems::assign(std::string bytes, std::vector<std::size_t> ends)
{
    Q_ASSERT(std::is_sorted(ends.begin(), ends.end()));
    Q_ASSERT(ends.empty() || ends.back() <= bytes.size());
    beginResetModel();
    bytes_ = std::move(bytes);
    ends_ = std::move(ends);
    endResetModel();
}

std::string TListItems::at(int row) const
{
    if (row < 0 || row >= size())
        return {};
    const std::size_t begin = row == 0 ? 0 : ends_[std::size_t(row) - 1];
    return bytes_.substr(begin, ends_[std::size_t(row)] - begin);
}

QModelIndex TListItems::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || row >= size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int TListItems::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant TListItems::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= size())
        return {};
    const std::size_t row = std::size_t(index.row());
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return QString::fromUtf8(bytes_.data() + begin, qsizetype(ends_[row] - begin));
}

Qt::ItemFlags TListItems::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

TListBox::TListBox(QWidget *parent) : QListView(parent), items_(new TListItems(this))
{
    setModel(items_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows all have the font's height: the view measures one row, not each of
    // tens of thousands, and asks only the rows it draws for their text.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TListBox::setItems(const std::vector<std::string> &items)
{
    // A reset of the model also drops the selection and the keyboard cursor.
    items_->assign(items);
}

void TListBox::setItems(std::string bytes, std::vector<std::size_t> ends)
{
    items_->assign(std::move(bytes), std::move(ends));
}

std::string TListBox::Item(int index) const
{
    return items_->at(index);
}

QRect TListBox::ItemRect(int index) const
{
    return visualRect(items_->index(index));
}

int TListBox::ItemIndex() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= Count())
        clearSelection();
    else
        selectionModel()->setCurrentIndex(items_->index(index),
                                          QItemSelectionModel::ClearAndSelect);
}

std::string TListBox::selectedText() const
{
    const int row = ItemIndex();
    return row < 0 ? std::string() : Item(row);
}

int TListBox::fontHeight() const
{
    return font().pixelSize();
}

void TListBox::setFontHeight(int pixels)
{
    applyFontHeight(this, pixels);
}

QList<int> TListBox::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

template <class Handle>
bool TListBox::clickOnChange(Handle handle)
{
    const QList<int> before = selectedRows();
    handle();
    if (selectedRows() == before)
        return false;
    emit Click();
    return true;
}

void TListBox::mousePressEvent(QMouseEvent *event)
{
    changedSincePress_ = clickOnChange([&] { QListView::mousePressEvent(event); });
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a click like the first: the first
    // one's handler may have cleared the selection, and this one picks again.
    mousePressEvent(event);
}

void TListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (clickOnChange([&] { QListView::mouseMoveEvent(event); }))
        changedSincePress_ = true;
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (clickOnChange([&] { QListView::mouseReleaseEvent(event); }))
        changedSincePress_ = true;
    if (event->button() == Qt::LeftButton && !changedSincePress_
        && viewport()->rect().contains(event->position().toPoint()))
        emit Click();
    changedSincePress_ = false;
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    clickOnChange([&] { QListView::keyPressEvent(event); });
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    // Qt puts the keyboard cursor on the first row when the list gets the focus;
    // the first arrow press would then skip it. Without a cursor it picks it.
    const bool hadCursor = currentIndex().isValid();
    QListView::focusInEvent(event);
    if (!hadCursor && selectedRows().isEmpty())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace forms
