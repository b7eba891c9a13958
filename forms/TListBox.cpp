#include "forms/TListBox.h"

#include "forms/Fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace forms {

namespace {

// Items given as one string each.
class StringItems final : public TListItems {
public:
    explicit StringItems(std::vector<std::string> items)
        : TListItems(int(items.size())), items_(std::move(items))
    {}

    std::string_view at(int row) const override { return items_[std::size_t(row)]; }

private:
    std::vector<std::string> items_;
};

} // namespace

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
    const std::string_view bytes = at(index.row());
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

Qt::ItemFlags TListItems::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

TListBox::TListBox(QWidget *parent)
    : QListView(parent), items_(new StringItems(std::vector<std::string>()))
{
    items_->setParent(this);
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
    takeItems(std::make_unique<StringItems>(items));
}

void TListBox::takeItems(std::unique_ptr<TListItems> items)
{
    // The new items come with a selection model of their own, so that nothing
    // is selected and there is no keyboard cursor, as after a reset. The old
    // items and their selection go at once.
    QItemSelectionModel *oldSelection = selectionModel();
    TListItems *old = items_;
    items_ = items.release();
    items_->setParent(this);
    setModel(items_);
    delete oldSelection;
    delete old;
}

std::string TListBox::Item(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return std::string(items_->at(index));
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
