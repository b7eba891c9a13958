#pragma once

#include <QImage>
#include <QString>

namespace forms {

// Reads a picture the program carries (in its resources, say), in the format
// its suffix names. Qt would otherwise first load every one of its image
// plugins to ask whether it reads the file, which costs more at start-up than
// the pictures themselves. A null image when it cannot be read.
QImage readPicture(const QString &path);

} // namespace forms
