#pragma once

#include "platform/ScreenGrabber.h"

#include <QColor>

// A screen of a known pattern: every device pixel (x, y) has the colour
// patternColour(x, y), so any part of it can be checked. Or a screen of one colour.
class FakeScreenGrabber final : public movari::ScreenGrabber {
public:
    FakeScreenGrabber(QSize logicalSize, qreal ratio) : m_size(logicalSize), m_ratio(ratio) {}
    FakeScreenGrabber(QSize logicalSize, qreal ratio, QColor plain)
        : m_size(logicalSize), m_ratio(ratio), m_plain(plain) {}

    static QColor patternColour(int x, int y) { return QColor(x % 256, y % 256, (x * 7 + y * 3) % 256); }

    movari::ScreenPicture grabScreenAt(QPoint) override {
        ++grabs;
        movari::ScreenPicture picture;
        picture.geometry = QRect(QPoint(0, 0), m_size);
        picture.pixelRatio = m_ratio;
        picture.image = QImage(m_size * m_ratio, QImage::Format_RGB32);
        if (m_plain.isValid()) {
            picture.image.fill(m_plain);
            return picture;
        }
        for (int y = 0; y < picture.image.height(); ++y)
            for (int x = 0; x < picture.image.width(); ++x)
                picture.image.setPixelColor(x, y, patternColour(x, y));
        return picture;
    }

    int grabs = 0;

private:
    QSize m_size;
    qreal m_ratio;
    QColor m_plain;
};
