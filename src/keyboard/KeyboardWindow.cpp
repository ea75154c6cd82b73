/*
 * Builds the password keyboard: keys 255 twips square at twips positions, scaled to pixels by
 * twipsRect() with the DPI given at construction. Each key's click goes to KeyboardInput::pressKey
 * with its caption, and the delete, clear and case controls go to the matching KeyboardInput
 * calls. Until initialize() gives a box, KeyboardInput has no target, so keys fill only Pwd.
 */
#include "keyboard/KeyboardWindow.h"

#include "core/DisplayScale.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace movari {

namespace {

// The close picture: a cross that turns red while the mouse is over it.
class ClosePicture : public QWidget {
public:
    explicit ClosePicture(QWidget* parent) : QWidget(parent) {
        // Hover makes Qt repaint on entering and leaving, which switches the cross between grey
        // and red.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("关闭"));
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xe8, 0x4c, 0x3d));
            p.drawRoundedRect(r, 3, 3);
        }
        p.setPen(QPen(hot ? Qt::white : QColor(0x55, 0x66, 0x77), 1.6, Qt::SolidLine, Qt::RoundCap));
        // The cross keeps a 30% margin on each side of the inset rectangle. For a 13-pixel-wide
        // rectangle m is 3.9, so the strokes span the middle 5.2 pixels.
        const qreal m = r.width() * 0.3;
        p.drawLine(r.topLeft() + QPointF(m, m), r.bottomRight() - QPointF(m, m));
        p.drawLine(r.topRight() + QPointF(-m, m), r.bottomLeft() + QPointF(m, -m));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Fires only when the button is released inside, so dragging off the picture cancels the
        // click.
        if (rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

class KeyboardWindow::LineEditTarget final : public KeyboardInput::Target {
public:
    explicit LineEditTarget(QLineEdit* edit) : m_edit(edit) {}
    QString text() const override { return m_edit ? m_edit->text() : QString(); }
    void setText(const QString& text) override {
        if (m_edit)
            m_edit->setText(text);
    }

private:
    // QPointer turns null when the line edit is destroyed. text() then gives an empty string and
    // setText() does nothing.
    QPointer<QLineEdit> m_edit;
};

KeyboardWindow::KeyboardWindow(QWidget* parent, double dpi)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_dpi(dpi) {
    setObjectName(QStringLiteral("passwordKeyboard"));
    setFixedSize(twipsToPixels(WidthTwips, m_dpi), twipsToPixels(HeightTwips, m_dpi));
    setStyleSheet(
        QStringLiteral("QPushButton { background: #ffffff; border: 1px solid #b8c7d9; border-radius: 2px; color: #234;"
                       " font: 9pt 'Sans Serif'; padding: 0; }"
                       "QPushButton:hover { background: #e6f1fc; border-color: #4a90d9; }"
                       "QPushButton:pressed { background: #cfe3f8; }"));

    const QStringList digits = digitRow();
    // The letter rows step instead by 300 twips from 300. Their thirteenth key starts at 3900 and
    // ends at 4155, left of the control column at 4320.
    const int digitLefts[] = {300, 690, 1080, 1470, 1860, 2250, 2640, 3030, 3480, 3900};
    for (int i = 0; i < digits.size(); ++i)
        addKey(digits[i], digitLefts[i], 300);
    const QStringList row1 = letterRow1();
    for (int i = 0; i < row1.size(); ++i)
        addKey(row1[i], 300 + 300 * i, 660);
    const QStringList row2 = letterRow2();
    for (int i = 0; i < row2.size(); ++i)
        addKey(row2[i], 300 + 300 * i, 960);

    m_upperCase = new QCheckBox(this);
    m_upperCase->setObjectName(QStringLiteral("upperCase"));
    m_upperCase->setGeometry(twipsRect(4320, 180, 255, 255));
    // The input's case setting follows the check box only through this connection.
    connect(m_upperCase, &QCheckBox::toggled, this, [this](bool on) { m_input.setUpperCase(on); });
    auto* caption = new QPushButton(QStringLiteral("大写"), this);
    caption->setObjectName(QStringLiteral("upperCaseCaption"));
    caption->setFlat(true);
    caption->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    caption->setGeometry(twipsRect(4600, 180, 600, 255));
    connect(caption, &QPushButton::clicked, this, [this] { m_upperCase->setVisible(true); });

    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("deleteKey"));
    remove->setGeometry(twipsRect(4320, 540, 1035, 255));
    connect(remove, &QPushButton::clicked, this, [this] { m_input.deleteLast(); });
    auto* clear = new QPushButton(QStringLiteral("清空密码"), this);
    clear->setObjectName(QStringLiteral("clearKey"));
    clear->setGeometry(twipsRect(4320, 960, 1035, 255));
    connect(clear, &QPushButton::clicked, this, [this] { m_input.clear(); });

    auto* close = new ClosePicture(this);
    close->setObjectName(QStringLiteral("closePicture"));
    close->setGeometry(twipsRect(5340, 60, 225, 225));
    // The window is hidden before the signal, so receivers already see it closed.
    close->onClick = [this] {
        raise();
        hide();
        Q_EMIT closedByUser();
    };
}

KeyboardWindow::~KeyboardWindow() = default;

QStringList KeyboardWindow::digitRow() {
    return {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
}

QStringList KeyboardWindow::letterRow1() {
    return {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m "};
}

QStringList KeyboardWindow::letterRow2() {
    return {"n", "o", "p", "q", "r", "s", "t", "u", "v", "x", "w", "y", "z"};
}

void KeyboardWindow::initialize(QLineEdit* target, const QString& caption) {
    setWindowTitle(caption);
    // Calling initialize() again moves typing to the new box.
    m_target = std::make_unique<LineEditTarget>(target);
    m_input.setTarget(m_target.get());
}

QRect KeyboardWindow::twipsRect(int left, int top, int width, int height) const {
    return {twipsToPixels(left, m_dpi), twipsToPixels(top, m_dpi), twipsToPixels(width, m_dpi),
            twipsToPixels(height, m_dpi)};
}

void KeyboardWindow::addKey(const QString& caption, int left, int top) {
    auto* key = new QPushButton(caption, this);
    // The name uses the trimmed caption, so "m " gives "key_m".
    key->setObjectName(QStringLiteral("key_") + caption.trimmed());
    // The keys never take focus, so a click leaves focus where it was.
    key->setFocusPolicy(Qt::NoFocus);
    key->setGeometry(twipsRect(left, top, 255, 255));
    // The caption is captured untrimmed; pressKey() trims it.
    connect(key, &QPushButton::clicked, this, [this, caption] { m_input.pressKey(caption); });
}

void KeyboardWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
    background.setColorAt(1, QColor(0xdf, 0xe9, 0xf4));
    p.fillRect(rect(), background);
    p.setPen(QColor(0x8f, 0xa9, 0xc6));
    // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace movari
