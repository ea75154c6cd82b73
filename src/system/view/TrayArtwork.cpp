/*
 * Draws the tray pictures with QPainter in a 64-unit square scaled to the size asked for, so one
 * drawing serves every pixel size. render paints one picture into a transparent image. icon builds
 * a QIcon from renders at each of Sizes the first time a picture is asked for and keeps it in
 * m_icons, so later calls return the same icon.
 */
#include "TrayArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace movari {

namespace {

const QColor OnlineGreen(0x2e, 0x9e, 0x4f);
const QColor AwayAmber(0xe8, 0x9a, 0x10);
const QColor InvisibleGrey(0x8c, 0x93, 0x9b);
const QColor FailureGrey(0x7a, 0x80, 0x87);
const QColor FailureRed(0xd9, 0x30, 0x25);
const QColor CallBlue(0x1a, 0x6f, 0xd8);
const QColor WeChatGreen(0x3b, 0xb5, 0x4a);
const QColor White(Qt::white);

// A speech bubble with its tail at the lower left, in the 64-unit square.
QPainterPath bubble(const QRectF& body, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath tail;
    // The tail sits 18% along the body: for MainBody, x = 3 + 58 × 0.18 = 13.44, giving the
    // triangle (13.44, 44), (9.44, 57), (27.44, 44); it starts 2 units inside the bottom edge, so
    // it overlaps the rounded rect it is united with.
    const qreal x = body.left() + body.width() * 0.18;
    tail.moveTo(x, body.bottom() - 2);
    tail.lineTo(x - 4, body.bottom() + 11);
    tail.lineTo(x + 14, body.bottom() - 2);
    tail.closeSubpath();
    return path.united(tail);
}

void drawDots(QPainter& p, const QRectF& body, const QColor& color, qreal radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal y = body.center().y();
    // Places dots at a quarter, a half and three quarters of the width: for MainBody, a step of
    // 14.5 gives x 17.5, 32 and 46.5 at y 26.
    const qreal step = body.width() / 4;
    for (int i = 1; i <= 3; ++i)
        p.drawEllipse(QPointF(body.left() + step * i, y), radius, radius);
}

// Leaves room under the body for the tail, which reaches y 57.
const QRectF MainBody(3, 6, 58, 40);

void drawPresence(QPainter& p, const QColor& fill) {
    // The outline is a shade darker than the fill (darker(125)); the same rule is used for the
    // other filled bubbles.
    p.setPen(QPen(fill.darker(125), 2));
    p.setBrush(fill);
    p.drawPath(bubble(MainBody, 13));
    drawDots(p, MainBody, White, 5.5);
}

void drawAway(QPainter& p) {
    p.setPen(QPen(AwayAmber.darker(125), 2));
    p.setBrush(AwayAmber);
    p.drawPath(bubble(MainBody, 13));
    // A clock face: the agent stepped away.
    const QPointF centre = MainBody.center();
    p.setPen(QPen(White, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A clock of radius 14 at the body's centre (32, 26), with hands 8 up and 7 right.
    p.drawEllipse(centre, 14, 14);
    p.drawLine(centre, centre + QPointF(0, -8));
    p.drawLine(centre, centre + QPointF(7, 0));
}

void drawInvisible(QPainter& p) {
    // Only the outline: the agent is there but not seen.
    p.setPen(QPen(InvisibleGrey, 5, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255, 150));
    // Inset by 2 so the wide dashed outline stays inside the square; the fill is white at alpha
    // 150, so the bubble shows faintly over the tray.
    p.drawPath(bubble(MainBody.adjusted(2, 2, -2, -2), 12));
    drawDots(p, MainBody, InvisibleGrey, 5);
}

void drawNetworkFailure(QPainter& p) {
    p.setPen(QPen(FailureGrey.darker(125), 2));
    p.setBrush(FailureGrey);
    // Smaller than MainBody so the badge at (46, 46) with radius 16 fits: it reaches 62, inside
    // the 64 square.
    const QRectF body(3, 4, 50, 36);
    p.drawPath(bubble(body, 12));
    drawDots(p, body, White, 4.5);
    // Red badge with a cross at the lower right.
    const QPointF centre(46, 46);
    p.setPen(QPen(White, 2.5));
    p.setBrush(FailureRed);
    p.drawEllipse(centre, 16, 16);
    p.setPen(QPen(White, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-6.5, -6.5), centre + QPointF(6.5, 6.5));
    p.drawLine(centre + QPointF(-6.5, 6.5), centre + QPointF(6.5, -6.5));
}

void drawCall(QPainter& p) {
    p.setPen(QPen(CallBlue.darker(125), 2));
    p.setBrush(CallBlue);
    p.drawEllipse(QPointF(32, 32), 29, 29);
    // A handset: a thick arc with broad ends, tilted.
    p.save();
    p.translate(32, 32);
    // The rotation is about the circle's centre after the translate, so the handset pieces below
    // are drawn around (0, 0).
    p.rotate(-45);
    p.setPen(QPen(White, 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(-17, -17, 34, 34);
    // Angles are in sixteenths of a degree: the arc starts at 200° and spans 140°.
    p.drawArc(arc, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawRoundedRect(QRectF(-22, -4, 11, 16), 4, 4);
    p.drawRoundedRect(QRectF(11, -4, 11, 16), 4, 4);
    p.restore();
}

void drawWeChat(QPainter& p) {
    // Two bubbles: a conversation with a follower.
    const QRectF back(22, 20, 39, 30);
    const QRectF front(3, 5, 42, 32);
    QPainterPath backPath;
    backPath.addRoundedRect(back, 11, 11);
    QPainterPath backTail;
    backTail.moveTo(back.right() - 10, back.bottom() - 2);
    backTail.lineTo(back.right() - 3, back.bottom() + 9);
    backTail.lineTo(back.right() - 20, back.bottom() - 2);
    backTail.closeSubpath();
    p.setPen(QPen(White, 3));
    p.setBrush(WeChatGreen.lighter(118));
    p.drawPath(backPath.united(backTail));
    p.setBrush(WeChatGreen);
    p.setPen(QPen(WeChatGreen.darker(125), 2));
    p.drawPath(bubble(front, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawEllipse(QPointF(16, 20), 4.5, 4.5);
    p.drawEllipse(QPointF(32, 20), 4.5, 4.5);
}

} // namespace

QImage TrayArtwork::render(TrayPicture picture, int pixels) {
    // Premultiplied ARGB cleared to transparent; Blank draws nothing and returns this empty image.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 64 units onto the image: for 16 pixels the scale is 0.25.
    p.scale(pixels / 64.0, pixels / 64.0);
    switch (picture) {
    case TrayPicture::Online:
        drawPresence(p, OnlineGreen);
        break;
    case TrayPicture::Away:
        drawAway(p);
        break;
    case TrayPicture::Invisible:
        drawInvisible(p);
        break;
    case TrayPicture::Blank:
        break;
    case TrayPicture::Call:
        drawCall(p);
        break;
    case TrayPicture::NetworkFailure:
        drawNetworkFailure(p);
        break;
    case TrayPicture::WeChat:
        drawWeChat(p);
        break;
    }
    return image;
}

const QIcon& TrayArtwork::icon(TrayPicture picture) {
    auto it = m_icons.find(picture);
    if (it == m_icons.end()) {
        QIcon icon;
        // Adds one pixmap per size, so QIcon can pick the nearest one wherever the icon is shown.
        for (int pixels : Sizes)
            icon.addPixmap(QPixmap::fromImage(render(picture, pixels)));
        // The returned reference points into the cache.
        it = m_icons.insert(picture, icon);
    }
    return *it;
}

} // namespace movari
