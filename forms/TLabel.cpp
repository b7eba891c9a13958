/*
 * Turns a caption with "&" marks into the HTML that QLabel draws. The std::string setter converts
 * and hands over to the QString one, which keeps the caption with its marks, then sets the markup,
 * the mark-free accessible name and the size. Font and auto-size changes end in the same size
 * step.
 */
#include "forms/TLabel.h"

#include "forms/Fonts.h"

namespace forms {
namespace {

// The caption as rich text: escaped, with the marked character underlined and
// blanks kept as typed.
QString richText(const QString &caption)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('&')) {
            // The mark consumes the next character: "&&&File" gives "&" and an underlined F, and a
            // lone "&" at the end vanishes.
            ++i;
            if (i == caption.size())
                break;
            if (caption.at(i) == QLatin1Char('&')) {
                html += QStringLiteral("&amp;");
            } else {
                html += QStringLiteral("<u>") + QString(caption.at(i)).toHtmlEscaped()
                        + QStringLiteral("</u>");
            }
            continue;
        }
        // CR is dropped, so CR LF makes one break.
        if (c == QLatin1Char('\n'))
            html += QStringLiteral("<br>");
        else if (c != QLatin1Char('\r'))
            html += QString(c).toHtmlEscaped();
    }
    return html + QStringLiteral("</span>");
}

} // namespace

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void TLabel::setCaption(const std::string &caption)
{
    setCaption(QString::fromStdString(caption));
}

void TLabel::setCaption(const QString &caption)
{
    caption_ = caption;
    setText(richText(caption));
    setAccessibleName(shownText(caption));
    fitText();
}

void TLabel::setFontHeight(int pixels)
{
    applyFontHeight(this, pixels);
    fitText();
}

void TLabel::setAutoSize(bool on)
{
    autoSize_ = on;
    fitText();
}

void TLabel::fitText()
{
    // Turning auto-size off keeps the last size.
    if (autoSize_)
        resize(sizeHint());
}

// Must follow the same mark rule as richText: "Save && E&xit" gives "Save & Exit".
QString TLabel::shownText(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            ++i;
            if (i == caption.size())
                break;
        }
        shown += caption.at(i);
    }
    return shown;
}

} // namespace forms
