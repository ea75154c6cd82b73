/*
 * Maps one screen's logical rectangle onto a whole-desktop picture and copies that part out. The
 * non-empty screens are united into a bounding box, the picture's size over that box gives the
 * device-pixel scale, and the chosen screen's edges are scaled into picture coordinates. Each
 * failure returns an empty ScreenPicture with its reason in whyNot.
 */
#include "platform/portal/DesktopPicture.h"

#include "platform/AsyncScreenGrabber.h"

#include <QtMath>

#include <cmath>

namespace movari {

namespace {

// The portal's picture and the screens' bounding box may differ by rounding
// (fractional scales): a little slack between the two directions' scales.
constexpr qreal ScaleSlack = 0.02;

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

ScreenPicture screenOfDesktopPicture(const QImage& desktop, const QList<QRect>& screens, QPoint point,
                                     QString* whyNot) {
    ScreenPicture picture;
    // Every failure returns a fresh default picture, never the half-filled local one, and fills
    // whyNot only when a pointer was given.
    auto fail = [&](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return ScreenPicture();
    };
    if (desktop.isNull() || desktop.width() <= 0 || desktop.height() <= 0)
        return fail(QStringLiteral("the desktop picture is empty"));
    QRect box;
    const QRect* holder = nullptr;
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        box = box.united(screen);
        if (!holder && screen.contains(point))
            holder = &screen;
    }
    if (box.isEmpty())
        return fail(QStringLiteral("no screens are known"));
    if (!holder) {
        for (const QRect& screen : screens)
            if (!screen.isEmpty()) {
                holder = &screen;
                break;
            }
    }

    const qreal scaleX = qreal(desktop.width()) / box.width();
    const qreal scaleY = qreal(desktop.height()) / box.height();
    // Example: a 3840x2160 picture over a 1920x1080 box gives 2.0 both ways; over a 1920x1200 box,
    // 2.0 against 1.8 differs by 0.2, above the 0.04 allowed, and fails.
    if (std::abs(scaleX - scaleY) > ScaleSlack * qMax(scaleX, scaleY))
        return fail(QStringLiteral("the desktop picture (%1) does not match the screens' bounding box (%2 at %3,%4)")
                        .arg(sizeText(desktop.size()), sizeText(box.size()))
                        .arg(box.x())
                        .arg(box.y()));

    // Edges are mapped, not sizes, so neighbouring screens share their border pixel column exactly.
    const int left = qRound((holder->left() - box.left()) * scaleX);
    // Example: box left 0, screen at x 1366 with width 1366, scale 1.5: left = 2049 and right =
    // 4098, while the neighbour at x 0 also ends at 2049.
    const int right = qRound((holder->left() + holder->width() - box.left()) * scaleX);
    const int top = qRound((holder->top() - box.top()) * scaleY);
    const int bottom = qRound((holder->top() + holder->height() - box.top()) * scaleY);
    // The two-corner form of QRect is inclusive, hence the minus one; intersecting with the
    // picture clamps any rounding overshoot.
    const QRect device = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(desktop.rect());
    if (device.isEmpty())
        return fail(
            QStringLiteral("the screen at %1,%2 lies outside the desktop picture").arg(holder->x()).arg(holder->y()));

    picture.image = desktop.copy(device).convertToFormat(QImage::Format_RGB32);
    picture.image.setDevicePixelRatio(1.0);
    if (screen_picture::looksUnread(picture.image))
        return fail(QStringLiteral("the screen's part of the desktop picture is one flat colour (%1)")
                        .arg(QColor(picture.image.pixel(0, 0)).name()));
    picture.geometry = *holder;
    // Only scaleX is kept, since scaleY is within the slack of it.
    picture.pixelRatio = scaleX;
    return picture;
}

} // namespace movari
