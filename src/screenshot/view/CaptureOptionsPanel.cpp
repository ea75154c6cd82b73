/*
 * Lays out the annotation options panel by hand. It holds a font-size box in its own area, and a
 * palette made of a current-colour well beside sixteen swatches in two rows. Clicking a swatch
 * stores its colour and repaints the well. setTextMode shows or hides the font area, shifts the
 * palette and resizes the panel to fit. The caller reads colour() and fontSizeText() when drawing.
 */
#include "screenshot/view/CaptureOptionsPanel.h"

#include "screenshot/AnnotationStyle.h"

#include <QComboBox>
#include <QToolButton>

namespace movari {

namespace {
constexpr int FontAreaWidth = 73; // 1095 twips
constexpr int PaletteWidth = 164;
constexpr int PanelHeight = 37; // 560 twips
constexpr int Margin = 4;

QString swatchStyle(const QColor& colour) {
    return QStringLiteral("QToolButton { background: %1; border: 1px solid #C0C0C0; }"
                          "QToolButton:hover { border: 1px solid #000000; }")
        .arg(colour.name());
}
} // namespace

CaptureOptionsPanel::CaptureOptionsPanel(QWidget* parent)
    : QWidget(parent), m_fontArea(new QWidget(this)), m_fontSize(new QComboBox(m_fontArea)),
      m_palette(new QWidget(this)), m_current(new QWidget(m_palette)) {
    setObjectName(QStringLiteral("captureOptions"));
    // A plain QWidget paints its style-sheet background only with this attribute. The id selector
    // keeps that style off the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#captureOptions { background: #DEEEFF; border: 1px solid #8080FF; }"));
    // The panel shows an arrow whatever cursor its parent uses.
    setCursor(Qt::ArrowCursor);

    m_fontArea->setGeometry(Margin, 6, FontAreaWidth, 25);
    m_fontSize->setObjectName(QStringLiteral("fontSizeBox"));
    // Editable, so fontSizeText can return a typed size that is not in the list.
    m_fontSize->setEditable(true);
    m_fontSize->addItems(annotation::fontSizes());
    m_fontSize->setCurrentText(annotation::initialFontSize());
    m_fontSize->setGeometry(0, 0, FontAreaWidth, 25);

    m_palette->resize(PaletteWidth, PanelHeight - 2);
    m_current->setObjectName(QStringLiteral("currentColour"));
    m_current->setAttribute(Qt::WA_StyledBackground);
    m_current->setGeometry(0, 3, 28, 28); // 420 twips
    const auto& colours = annotation::paletteColours();
    // paletteColours must hold at least sixteen entries.
    for (int i = 0; i < 16; ++i) {
        auto* swatch = new QToolButton(m_palette);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setStyleSheet(swatchStyle(colours[i]));
        // 200-twip swatches at a 240-twip pitch, two rows of eight.
        swatch->setGeometry(32 + (i % 8) * 16, 3 + (i / 8) * 16, 13, 13);
        const QColor colour = colours[i];
        // The colour is captured by value, so each swatch keeps its own.
        connect(swatch, &QToolButton::clicked, this, [this, colour] { setColour(colour); });
        m_swatches[i] = swatch;
    }
    setColour(annotation::initialColour());
    // The panel starts with the palette only.
    setTextMode(false);
}

void CaptureOptionsPanel::setColour(const QColor& colour) {
    m_colour = colour;
    m_current->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #808080;").arg(colour.name()));
}

void CaptureOptionsPanel::setTextMode(bool on) {
    m_fontArea->setVisible(on);
    const int paletteLeft = on ? Margin + FontAreaWidth + Margin : Margin;
    m_palette->move(paletteLeft, 1);
    // Example: text mode puts the palette at 81 and makes the panel 249 wide; otherwise the
    // palette sits at 4 and the panel is 172 wide.
    setFixedSize(paletteLeft + PaletteWidth + Margin, PanelHeight);
}

QString CaptureOptionsPanel::fontSizeText() const {
    return m_fontSize->currentText();
}

} // namespace movari
