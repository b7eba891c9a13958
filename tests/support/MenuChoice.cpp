/*
 * Opens the menu by clicking the centre of its title, waits until it is visible, then clicks the
 * entry's centre, in each widget's own coordinates.
 */
#include "MenuChoice.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace support {

bool chooseMenuEntry(QMenuBar *bar, QMenu *menu, QAction *entry)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return true;
}

} // namespace support
