/*
 * Gives QImageReader the lower-cased suffix as the format, so "a.PNG" is read as "png".
 */
#include "forms/Pictures.h"

#include <QFileInfo>
#include <QImageReader>

namespace forms {

QImage readPicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace forms
