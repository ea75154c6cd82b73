#include "screenshot/view/CaptureWindow.h"

#include "screenshot/CaptureLog.h"
#include "screenshot/view/CaptureToolbar.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace movari {

namespace {
const QColor SelectionColour(0x00, 0x7A, 0xEC);

Selection::Button buttonOf(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        return Selection::Button::Left;
    if (button == Qt::RightButton)
        return Selection::Button::Right;
    return Selection::Button::Other;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #007AEC;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}
} // namespace

CaptureWindow::CaptureWindow(ScreenGrabber& grabber)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_grabber(grabber),
      m_sizeLabel(makeLabel(this, QStringLiteral("captureSizeLabel"), QStringLiteral("宽X高"))),
      m_infoLabel(makeLabel(this, QStringLiteral("captureInfoLabel"), QString())), m_toolbar(new CaptureToolbar(this)) {
    setObjectName(QStringLiteral("captureWindow"));
    setWindowTitle(QStringLiteral("movari capture"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    m_toolbar->hide();
    connect(m_toolbar, &CaptureToolbar::triggered, this,
            [this](CaptureToolbar::Action action) { toolbarTriggered(static_cast<int>(action)); });
}

CaptureWindow::~CaptureWindow() = default;

void CaptureWindow::open() {
    m_screen = m_grabber.grabScreenAt(QCursor::pos());
    if (m_screen.image.isNull())
        qCWarning(lcCapture) << "the screen could not be read";
    m_picture = m_screen.image;
    m_selection = Selection(m_screen.geometry.size());
    m_toolbar->hide();
    m_sizeLabel->setText(QStringLiteral("宽X高"));
    m_sizeLabel->hide();
    m_infoLabel->hide();
    setGeometry(m_screen.geometry);
    show();
    raise();
    activateWindow();
    grabKeyboard();
    update();
}

QRect CaptureWindow::toDevice(QRect logical) const {
    const qreal ratio = m_screen.pixelRatio;
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio),
                 qRound(logical.height() * ratio));
}

QImage CaptureWindow::selectedPicture() const {
    return m_picture.copy(toDevice(m_selection.rect()));
}

void CaptureWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
    if (m_selection.isShown() && !m_selection.rect().isEmpty()) {
        painter.setPen(QPen(SelectionColour, 1));
        painter.setBrush(Qt::NoBrush);
        // The outline lies just outside the selected pixels, so it never hides them.
        painter.drawRect(m_selection.rect().adjusted(-1, -1, 0, 0));
    }
}

void CaptureWindow::showLabels() {
    m_sizeLabel->setText(m_selection.sizeText());
    m_sizeLabel->adjustSize();
    m_sizeLabel->move(m_selection.sizeLabelPosition());
    m_infoLabel->adjustSize();
    m_infoLabel->move(m_sizeLabel->x(), m_sizeLabel->y() + m_sizeLabel->height() + 2);
    m_sizeLabel->setVisible(m_selection.isShown());
    m_infoLabel->setVisible(m_selection.isShown());
}

void CaptureWindow::placeToolbar() {
    m_toolbar->move(Selection::toolbarPosition(m_selection.rect(), m_toolbar->size(), size()));
    m_toolbar->show();
    m_toolbar->raise();
}

void CaptureWindow::mousePressEvent(QMouseEvent* event) {
    m_toolbar->hide();
    m_selection.press(event->position().toPoint(), buttonOf(event->button()));
    if (!m_selection.isShown()) {
        m_sizeLabel->hide();
        m_infoLabel->hide();
    }
    update();
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // The colour under the pointer, as the information label shows it.
    const QPoint device = toDevice(QRect(point, QSize(1, 1))).topLeft();
    if (m_picture.valid(device)) {
        const QColor colour = m_picture.pixelColor(device);
        m_infoLabel->setText(QStringLiteral("RGB(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    }
    if (event->buttons() & Qt::LeftButton) {
        m_selection.dragTo(point);
        showLabels();
        update();
        return;
    }
    setCursor(m_selection.isMoving() && m_selection.contains(point) ? Qt::SizeAllCursor : Qt::CrossCursor);
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* event) {
    switch (m_selection.release(buttonOf(event->button()))) {
    case Selection::AfterRelease::ShowToolbar:
        showLabels();
        placeToolbar();
        break;
    case Selection::AfterRelease::EndCapture:
        cancel();
        break;
    case Selection::AfterRelease::Nothing:
        break;
    }
    update();
}

void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_selection.doubleClick(event->position().toPoint(), buttonOf(event->button())) ==
        Selection::AfterDoubleClick::Send)
        send();
    else
        cancel();
}

void CaptureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        QGuiApplication::clipboard()->clear();
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CaptureWindow::toolbarTriggered(int action) {
    switch (static_cast<CaptureToolbar::Action>(action)) {
    case CaptureToolbar::Action::Send:
        send();
        break;
    case CaptureToolbar::Action::Exit:
        cancel();
        break;
    default:
        break;
    }
}

void CaptureWindow::cancel() {
    releaseKeyboard();
    hide();
    if (m_cancelled)
        m_cancelled();
}

void CaptureWindow::send() {
    const QImage picture = selectedPicture();
    releaseKeyboard();
    hide();
    if (m_send)
        m_send(picture);
}

} // namespace movari
