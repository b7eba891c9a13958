#pragma once

#include "forms/Pictures.h"

#include <QLabel>
#include <QPixmap>

namespace forms {

// A picture, scaled to fill its box. The layout names the picture's file as
// `picture` (read by its suffix, see readPicture).
class TImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)

public:
    explicit TImage(QWidget *parent = nullptr) : QLabel(parent) { setScaledContents(true); }

    QString picture() const { return picture_; }
    void setPicture(const QString &path)
    {
        picture_ = path;
        setPixmap(QPixmap::fromImage(readPicture(path)));
    }

private:
    QString picture_;
};

} // namespace forms
