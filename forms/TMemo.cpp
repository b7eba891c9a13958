#include "forms/TMemo.h"

#include "forms/Fonts.h"

#include <QByteArrayView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdint>
#include <cstring>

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
    // Anything but well-formed UTF-8 comes back as U+FFFD.
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8())
        return false;
    // A byte-order mark is taken as text on some paths and dropped on others.
    if (text.starts_with("\xEF\xBB\xBF"))
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        // Eight bytes at a time while they are plain characters (0x20 to 0x7F):
        // most of a note is, and the check runs over every byte of megabytes.
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101u;
            constexpr std::uint64_t highs = 0x8080808080808080u;
            const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
            if (((word & highs) | below20) != 0)
                break;
            i += 8;
        }
        if (i == size)
            break;
        const std::string_view rest = text.substr(i, 3);
        switch (bytes[i]) {
        // A lone CR or LF comes back as CR LF; NUL may not come back at all.
        case '\r':
            if (i + 1 == size || bytes[i + 1] != '\n')
                return false;
            ++i;
            break;
        case '\n':
        case 0:
            return false;
        // Line and paragraph breaks of the text area's own (U+2028, U+2029),
        // and the two marks it uses for frames (U+FDD0, U+FDD1), which it also
        // takes as line breaks.
        case 0xE2:
            if (rest == "\xE2\x80\xA8" || rest == "\xE2\x80\xA9")
                return false;
            break;
        case 0xEF:
            if (rest == "\xEF\xB7\x90" || rest == "\xEF\xB7\x91")
                return false;
            break;
        default:
            break;
        }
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
