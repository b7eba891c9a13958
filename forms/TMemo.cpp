#include "forms/TMemo.h"

#include "forms/Ending.h"
#include "forms/Fonts.h"

#include <QByteArrayView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace forms {

namespace {

// A line this long is costly to lay out again: past it the layout keeps its glyphs.
constexpr int kLongLine = 64 * 1024;

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // A line is laid out whole, and a layout normally keeps only its lines and
    // drops the glyphs. Whatever asks for them next (the cursor's place, the
    // paint) then shapes the whole line once more: for a note of one line of
    // megabytes, that happens three times in one click. A long line keeps them,
    // which costs memory in proportion to its length only while it exists. Set
    // before the layout of the change, which follows this signal.
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::keepLongLineLayouts);
}

void TMemo::keepLongLineLayouts(int from, int, int added)
{
    const QTextDocument *text = document();
    const QTextBlock last = text->findBlock(from + added);
    for (QTextBlock block = text->findBlock(from); block.isValid(); block = block.next()) {
        if (block.length() > kLongLine)
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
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

bool TMemo::givesBackAsSet(std::string_view text)
{
    constexpr std::size_t none = std::string_view::npos;
    // Anything but well-formed UTF-8 comes back as U+FFFD. A byte-order mark
    // is taken as text on some paths and dropped on others; NUL may not come
    // back at all.
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()
        || text.starts_with("\xEF\xBB\xBF") || text.find('\0') != none)
        return false;
    // Line and paragraph breaks of the text area's own (U+2028, U+2029), and
    // the two marks it uses for frames (U+FDD0, U+FDD1), which it also takes as
    // line breaks.
    for (std::string_view mark : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"}) {
        if (text.find(mark) != none)
            return false;
    }
    // A lone CR or LF comes back as CR LF.
    for (std::size_t at = text.find('\r'); at != none; at = text.find('\r', at + 1)) {
        if (text.substr(at + 1, 1) != "\n")
            return false;
    }
    for (std::size_t at = text.find('\n'); at != none; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r')
            return false;
    }
    return true;
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    const bool lineBreakKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!lineBreakKey || !event->matches(QKeySequence::InsertLineSeparator)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The same key as Enter alone (the keypad's mark kept), so that everything
    // Enter does (read-only, undo, overwrite) holds for it too.
    QKeyEvent enter(event->type(), event->key(), event->modifiers() & Qt::KeypadModifier,
                    event->text(), event->isAutoRepeat(), ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&enter);
    event->setAccepted(enter.isAccepted());
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    Internal::handleWhereADragMayStart([this, event] { QPlainTextEdit::mouseMoveEvent(event); });
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // CR LF, LF, CR and U+2029 already make line breaks of the text area's own.
    QString text = source->text();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
}

void TMemo::setFontHeight(int pixels)
{
    applyFontHeight(this, pixels);
}

} // namespace forms
