#pragma once

#include <QColor>
#include <QWidget>

class QComboBox;
class QToolButton;

namespace movari {

// The panel under the toolbar: the font size (text tool only) and the palette.
class CaptureOptionsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CaptureOptionsPanel(QWidget* parent);

    // The text tool shows the font size in front of the palette; the others only the palette.
    void setTextMode(bool on);
    QColor colour() const { return m_colour; }
    QString fontSizeText() const;
    QToolButton* swatch(int index) const { return m_swatches[index]; }
    QComboBox* fontSizeBox() const { return m_fontSize; }

private:
    void setColour(const QColor& colour);

    QWidget* m_fontArea;
    QComboBox* m_fontSize;
    QWidget* m_palette;
    QWidget* m_current;
    QToolButton* m_swatches[16] = {};
    QColor m_colour;
};

} // namespace movari
