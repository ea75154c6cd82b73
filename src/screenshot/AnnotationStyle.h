#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <array>

namespace movari {

// Colours, sizes and measures of the drawing tools.
namespace annotation {

// The palette, two rows of eight, left to right.
inline const std::array<QColor, 16>& paletteColours() {
    static const std::array<QColor, 16> colours = {
        QColor(0, 0, 0),       QColor(128, 128, 128), QColor(192, 0, 0),   QColor(192, 192, 0),
        QColor(0, 128, 0),     QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128),
        QColor(255, 255, 255), QColor(192, 192, 192), QColor(255, 0, 0),   QColor(255, 255, 0),
        QColor(0, 255, 0),     QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255),
    };
    return colours;
}
inline QColor initialColour() {
    return QColor(255, 0, 0);
}
inline QStringList fontSizes() {
    return {QStringLiteral("6"),  QStringLiteral("8"),  QStringLiteral("9"),
            QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
            QStringLiteral("14"), QStringLiteral("18"), QStringLiteral("20")};
}
inline QString initialFontSize() {
    return QStringLiteral("11");
}
// A size box holding something other than a size from 1 to 200 draws at the initial size.
int fontSizeFrom(const QString& text);

constexpr int ArrowLength = 10;
constexpr int TextBoxInitialWidth = 375;
// The text box grows with its text: characters before the key press × 10 + 20 pixels.
constexpr int textBoxWidth(int charactersBefore) {
    return charactersBefore * 10 + 20;
}

// The options panel under the toolbar, or above it when it would leave the screen at the bottom.
QPoint optionsPanelPosition(QRect toolbar, QSize panel, QSize screen);

// The point kept inside the selection (its last pixel row and column included).
QPoint clampInto(QRect selection, QPoint point);

// A press strictly inside the selection starts a drawing.
bool startsDrawing(QRect selection, QPoint press);

} // namespace annotation
} // namespace movari
