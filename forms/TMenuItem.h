#pragma once

#include <QMenu>

namespace forms {

// A menu entry that opens a drop-down (see TMainMenu). Entries that do
// something are the drop-down's QActions; their click handlers are connected
// to QAction::triggered.
class TMenuItem : public QMenu {
    Q_OBJECT

public:
    explicit TMenuItem(QWidget *parent = nullptr) : QMenu(parent) {}
};

} // namespace forms
