#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

// Smooth, so that a JPEG of it stays close to it.
inline QColor patternColour(int x, int y) {
    return QColor(x % 256, (y * 2) % 256, ((x + y) / 2) % 256);
}

// A window that shows a known pattern, so the captured pixels can be checked.
class PatternWindow final : public QWidget {
public:
    PatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint), m_pattern(256, 128, QImage::Format_RGB32) {
        for (int y = 0; y < m_pattern.height(); ++y)
            for (int x = 0; x < m_pattern.width(); ++x)
                m_pattern.setPixelColor(x, y, patternColour(x, y));
        setFixedSize(m_pattern.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_pattern); }

private:
    QImage m_pattern;
};
