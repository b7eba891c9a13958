#include "forms/TMemo.h"

#include "forms/Fonts.h"

#include <QTextDocument>

namespace forms {

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

std::string TMemo::Text() const
{
    // The raw text, not toPlainText(), which turns no-break spaces into spaces
    // and so would change a note that nobody touched. Between blocks the raw
    // text holds a paragraph separator; a line break of the note is one of those.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text.toStdString();
}

void TMemo::SetText(std::string_view text)
{
    setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void TMemo::setFontHeight(int pixels)
{
    SetFontHeight(this, pixels);
}

} // namespace forms
