#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace support {

// Chooses `entry` in the drop-down `menu` of `bar` with real mouse clicks, as a
// user does: a click on the menu's title opens it, a click on the entry
// triggers it. Returns when the entry's handler has returned (arrange answers
// to its dialogs first); false when the menu did not open.
bool chooseMenuEntry(QMenuBar *bar, QMenu *menu, QAction *entry);

} // namespace support
