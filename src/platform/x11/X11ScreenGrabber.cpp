/*
 * Captures the whole screen under a desktop point as an RGB32 image, together with that screen's
 * geometry and pixel ratio.
 */
#include "platform/x11/X11ScreenGrabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace movari {

ScreenPicture X11ScreenGrabber::grabScreenAt(QPoint desktopPoint) {
    ScreenPicture picture;
    QScreen* screen = QGuiApplication::screenAt(desktopPoint);
    // A point on no screen falls back to the primary screen; with no screen at all the picture
    // stays empty.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return picture;
    picture.geometry = screen->geometry();
    picture.pixelRatio = screen->devicePixelRatio();
    // Window 0 is the whole desktop; the rectangle is relative to this screen.
    const QPixmap pixmap = screen->grabWindow(0, 0, 0, picture.geometry.width(), picture.geometry.height());
    picture.image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    // The image is marked as ratio 1 so its pixels are used as they are, while picture.pixelRatio
    // keeps the screen's ratio.
    picture.image.setDevicePixelRatio(1.0);
    return picture;
}

} // namespace movari
