#pragma once

#include <QLineEdit>

#include <string>

namespace forms {

// A single-line text field. Its hint (placeholder) shows while it is empty,
// also while it has the focus, and is never part of its text.
class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    explicit TEdit(QWidget *parent = nullptr);

    // The text as UTF-8.
    std::string Text() const;
    void SetText(const std::string &text);

    int fontHeight() const { return font().pixelSize(); }
    void setFontHeight(int pixels);
};

} // namespace forms
