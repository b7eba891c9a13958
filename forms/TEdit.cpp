#include "forms/TEdit.h"

#include "forms/Fonts.h"

#include <limits>

namespace forms {

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    // No maximum length: QLineEdit's default would cut titles at 32767.
    setMaxLength(std::numeric_limits<int>::max());
}

std::string TEdit::Text() const
{
    return text().toStdString();
}

void TEdit::SetText(const std::string &text)
{
    setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void TEdit::setFontHeight(int pixels)
{
    applyFontHeight(this, pixels);
}

} // namespace forms
