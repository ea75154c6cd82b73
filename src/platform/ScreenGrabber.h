#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace movari {

// A frozen copy of one screen.
struct ScreenPicture {
    // The screen's pixels at its full (device) resolution.
    QImage image;
    // The screen's place on the desktop in logical pixels (what windows use).
    QRect geometry;
    // Device pixels per logical pixel (2 on a doubled display).
    qreal pixelRatio = 1.0;
};

// Takes pictures of the screen.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole screen that holds the given desktop point; a null image when
    // the screen cannot be read.
    virtual ScreenPicture grabScreenAt(QPoint desktopPoint) = 0;
};

} // namespace movari
