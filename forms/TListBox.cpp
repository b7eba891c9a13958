#include "forms/TListBox.h"

#include "forms/Fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace forms {

TListBox::TListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows all have the font's height; this keeps tens of thousands of titles fast.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TListBox::SetItems(const std::vector<std::string> &items)
{
    QStringList texts;
    texts.reserve(qsizetype(items.size()));
    for (const std::string &item : items)
        texts.append(QString::fromUtf8(item.data(), qsizetype(item.size())));
    clear();
    addItems(texts);
    setCurrentRow(-1);
}

std::string TListBox::Item(int index) const
{
    const QListWidgetItem *found = item(index);
    return found ? found->text().toStdString() : std::string();
}

int TListBox::ItemIndex() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count())
        clearSelection();
    else
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

std::string TListBox::SelectedText() const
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
    SetFontHeight(this, pixels);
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
    changedSincePress_ = clickOnChange([&] { QListWidget::mousePressEvent(event); });
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a click like the first: the first
    // one's handler may have cleared the selection, and this one picks again.
    mousePressEvent(event);
}

void TListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (clickOnChange([&] { QListWidget::mouseMoveEvent(event); }))
        changedSincePress_ = true;
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (clickOnChange([&] { QListWidget::mouseReleaseEvent(event); }))
        changedSincePress_ = true;
    if (event->button() == Qt::LeftButton && !changedSincePress_
        && viewport()->rect().contains(event->position().toPoint()))
        emit Click();
    changedSincePress_ = false;
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    clickOnChange([&] { QListWidget::keyPressEvent(event); });
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    // Qt puts the keyboard cursor on the first row when the list gets the focus;
    // the first arrow press would then skip it. Without a cursor it picks it.
    const bool hadCursor = currentIndex().isValid();
    QListWidget::focusInEvent(event);
    if (!hadCursor && selectedRows().isEmpty())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace forms
