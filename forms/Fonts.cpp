#include "forms/Fonts.h"

#include <QFont>
#include <QWidget>

namespace forms {

void SetFontHeight(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace forms
