#pragma once

#include "platform/ScreenGrabber.h"

#include <QList>
#include <QRect>
#include <QString>

namespace movari {

// One screen cut out of a picture of the whole desktop (what the screenshot
// portal gives). screens are the screens' places in logical pixels, the
// primary one first; the picture covers their bounding box, scaled alike in
// both directions (device pixels per logical pixel). The screen holding point
// is cut out (the primary one when no screen holds it), at full resolution.
// A null image, with whyNot filled, when the picture cannot be matched to the
// screens or the cut-out cannot be the screen.
ScreenPicture screenOfDesktopPicture(const QImage& desktop, const QList<QRect>& screens, QPoint point, QString* whyNot);

} // namespace movari
