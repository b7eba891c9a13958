/*
 * Copies the widget's current font and changes only its pixel size.
 */
#include "forms/Fonts.h"

#include <QFont>
#include <QWidget>

namespace forms {

void applyFontHeight(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace forms
