#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace forms {

// A list of strings with a single selection and a click event with the classic
// rule: every change of the selection by the user (mouse or keyboard) raises one
// Click after the change; a left click that changes nothing raises one when the
// button is released inside the list; a click that changes the selection raises
// one in all; changes made by the program raise none.
class TListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    explicit TListBox(QWidget *parent = nullptr);

    // Replaces every item; afterwards nothing is selected. Raises no Click.
    void SetItems(const std::vector<std::string> &items);
    int Count() const { return count(); }
    std::string Item(int index) const;

    // The selected row, or -1. Setting -1 clears the selection but keeps the
    // keyboard cursor where it was, so the arrow keys go on from there.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's text, or empty when nothing is selected.
    std::string SelectedText() const;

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

    bool changedSincePress_ = false;
};

} // namespace forms
