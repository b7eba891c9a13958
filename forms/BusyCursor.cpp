/*
 * Pushes one wait cursor onto Qt's override stack and pops it at most once, guarded by shown_.
 */
#include "forms/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace forms {

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

void BusyCursor::restore()
{
    if (!shown_)
        return;
    shown_ = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace forms
