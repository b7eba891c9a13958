#pragma once

#include <QLabel>

namespace forms {

// A picture, scaled to fill its box (the layout sets the picture as `pixmap`).
class TImage : public QLabel {
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr) : QLabel(parent) { setScaledContents(true); }
};

} // namespace forms
