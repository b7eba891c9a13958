#pragma once

#include <QLabel>

#include <string>

namespace forms {

// A text label with the classic caption rule: a single "&" is not drawn and
// underlines the character after it, "&&" shows one "&". The text sits at the
// top left of the label's box; with word wrap on, what does not fit the box is
// cut off. In a layout the caption is the property `caption`; `fontHeight` gives
// the label a font of its own, that many pixels high; with `autoSize` on, the label
// takes the size its text needs whenever the caption or the font changes.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit TLabel(QWidget *parent = nullptr);

    std::string Caption() const { return caption_.toStdString(); }
    // The caption as the program keeps its strings: UTF-8.
    void setCaption(const std::string &caption);
    void setCaption(const char *caption) { setCaption(std::string(caption)); }

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    int fontHeight() const { return font().pixelSize(); }
    void setFontHeight(int pixels);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    // The caption as it is drawn: without the access key marks.
    static QString shownText(const QString &caption);

private:
    void fitText();

    QString caption_;
    bool autoSize_ = false;
};

} // namespace forms
