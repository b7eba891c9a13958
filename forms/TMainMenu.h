#pragma once

#include <QMenuBar>

namespace forms {

// A window's menu bar. In a layout it is the window's menu bar widget; its
// top-level entries are TMenuItem drop-downs and the entries in those are plain
// QActions named like the other menu items (MenuItem2, ...). Designer and uic
// build menus only from QMenuBar, QMenu and QAction, so the classic tree of
// menu items maps onto those three instead of one class of its own.
class TMainMenu : public QMenuBar {
    Q_OBJECT

public:
    explicit TMainMenu(QWidget *parent = nullptr) : QMenuBar(parent) {}
};

} // namespace forms
