#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>

namespace forms {

// A multi-line text area: lines wrap at its right edge, no scroll bars, Enter
// makes a line break, Tab moves the focus on, no maximum length.
// Its text crosses its edge as UTF-8 with CR LF line breaks, whatever Qt keeps
// inside: the notes on disk and the code that compares texts both see CR LF.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    explicit TMemo(QWidget *parent = nullptr);

    // The whole text, UTF-8, every line break CR LF.
    std::string Text() const;
    // Sets the whole text at once (CR LF, LF and CR all break lines). Fast for
    // texts of many megabytes: the text is laid out only as it is shown.
    void SetText(std::string_view text);

    // Whether Text() gives `text` back byte for byte once SetText has set it, as
    // it does for valid UTF-8 with CR LF line breaks that holds none of the
    // characters the text area takes for a line break of its own. Lets a caller
    // keep the text it set instead of reading megabytes back.
    static bool givesBackAsSet(std::string_view text);

    int fontHeight() const { return font().pixelSize(); }
    void setFontHeight(int pixels);

private:
    // Long lines keep their glyphs once laid out; see the constructor.
    void keepLongLineLayouts(int from, int removed, int added);

protected:
    // Qt makes a line separator (U+2028) inside the line of Shift+Enter and of a
    // pasted or dropped U+2028. A note file knows one line break only, so both
    // become a line break like Enter's.
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    // Where a drag of the selected text starts: the end cancels it.
    void mouseMoveEvent(QMouseEvent *event) override;
};

} // namespace forms
