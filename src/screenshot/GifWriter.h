#pragma once

#include <QImage>
#include <QString>

namespace movari {

// Writes a picture as a GIF file (Qt reads GIF but cannot write it): the
// colours are reduced to a palette of at most 256, then encoded with giflib.
// False with an error text when the file cannot be written.
bool writeGif(const QImage& picture, const QString& path, QString* error);

} // namespace movari
