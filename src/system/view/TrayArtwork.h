#pragma once

#include "system/TrayIconModel.h"

#include <QIcon>
#include <QImage>
#include <QMap>

namespace movari {

// The tray pictures, drawn with QPainter in a 64-unit square and rendered at
// every size a tray asks for, so each is sharp at single and double pixel density.
class TrayArtwork {
public:
    // Pixel sizes rendered into each icon.
    static constexpr int Sizes[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};

    const QIcon& icon(TrayPicture picture);
    // One rendering of a picture at a pixel size (transparent background).
    static QImage render(TrayPicture picture, int pixels);

private:
    QMap<TrayPicture, QIcon> m_icons;
};

} // namespace movari
