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
    // text holds a paragraph separator (U+2029); each is a line break of the
    // note. Converted in one pass over the UTF-8: notes can be megabytes long.
    const QByteArray utf8 = document()->toRawText().toUtf8();
    const std::string_view raw(utf8.constData(), std::size_t(utf8.size()));
    constexpr std::string_view separator = "\xE2\x80\xA9";
    std::string text;
    text.reserve(raw.size() + std::size_t(document()->blockCount()));
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = raw.find(separator, from);
        text.append(raw.substr(from, at - from));
        if (at == std::string_view::npos)
            break;
        text.append("\r\n");
        from = at + separator.size();
    }
    return text;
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
