/*
 * Runs one screenshot from frozen screen to ending. openWith stores the screen picture, resets the
 * selection, history and tool choice, and grabs the keyboard. Mouse input then goes to the
 * Selection when no tool is on, or to drawing when one is, and the Selection's answers on release
 * and double click decide whether the toolbar appears or the capture ends. Drawings are painted
 * straight onto m_picture in device pixels, and each finished drawing is pushed onto the history
 * so undo and redo can swap m_picture back. Every ending hides the text box and options panel,
 * releases the keyboard and hides the window before running its handler.
 */
#include "screenshot/view/CaptureWindow.h"

#include "screenshot/AnnotationStyle.h"
#include "screenshot/CaptureLog.h"
#include "screenshot/view/CaptureOptionsPanel.h"
#include "screenshot/view/CaptureToolbar.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace movari {

namespace {
const QColor SelectionColour(0x00, 0x7A, 0xEC);

// Middle, back and any other extra buttons all fall to Other.
Selection::Button buttonOf(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        return Selection::Button::Left;
    if (button == Qt::RightButton)
        return Selection::Button::Right;
    return Selection::Button::Other;
}

// The label lets presses and moves pass through to the window, so a label lying over the selection
// never takes a drag; it starts hidden and is shown by showLabels once there is a selection.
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

// Every child widget starts hidden and appears only once a selection is made (labels, toolbar) or
// a tool is used (options panel, text box); mouse tracking is on so moves without a pressed button
// still update the cursor and the colour label.
CaptureWindow::CaptureWindow(ScreenGrabber& grabber)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_grabber(grabber),
      m_sizeLabel(makeLabel(this, QStringLiteral("captureSizeLabel"), QStringLiteral("宽X高"))),
      m_infoLabel(makeLabel(this, QStringLiteral("captureInfoLabel"), QString())), m_toolbar(new CaptureToolbar(this)),
      m_options(new CaptureOptionsPanel(this)), m_textBox(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("captureWindow"));
    setWindowTitle(QStringLiteral("MOVARI"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    m_toolbar->hide();
    m_options->hide();
    m_textBox->setObjectName(QStringLiteral("captureTextBox"));
    // With no frame, no margin and no scroll bars, the box's size is set only by finishDrawing and
    // eventFilter, and its top-left is where stampText later paints the text.
    m_textBox->setFrameStyle(QFrame::NoFrame);
    m_textBox->document()->setDocumentMargin(0);
    m_textBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textBox->setCursor(Qt::IBeamCursor);
    // The filter lets Escape end the capture from inside the box and widens the box as text is
    // typed.
    m_textBox->installEventFilter(this);
    m_textBox->hide();
    // The enum goes through as an int, which toolbarTriggered casts back and also hands to
    // ToolChoice as the button number.
    connect(m_toolbar, &CaptureToolbar::triggered, this,
            [this](CaptureToolbar::Action action) { toolbarTriggered(static_cast<int>(action)); });
}

CaptureWindow::~CaptureWindow() = default;

void CaptureWindow::open() {
    // Grabs the screen the pointer is on at once; openWith serves a picture that arrives from
    // elsewhere.
    openWith(m_grabber.grabScreenAt(QCursor::pos()));
}

void CaptureWindow::openWith(const ScreenPicture& screen) {
    m_screen = screen;
    // A null picture is only logged: the window still opens, over an empty picture.
    if (m_screen.image.isNull())
        qCWarning(lcCapture) << "the screen could not be read";
    m_picture = m_screen.image;
    // The selection works in logical pixels, the size of the screen's geometry, while m_picture is
    // in device pixels; toDevice bridges the two.
    m_selection = Selection(m_screen.geometry.size());
    // The history starts from the unmarked screen, the point undo comes back to.
    m_history.reset(m_picture);
    m_choice.reset();
    m_drawing = false;
    m_toolbar->hide();
    m_options->hide();
    hideTextBox();
    m_sizeLabel->setText(QStringLiteral("宽X高"));
    m_sizeLabel->hide();
    m_infoLabel->hide();
    setGeometry(m_screen.geometry);
    show();
    raise();
    activateWindow();
    // The keyboard is grabbed so Esc and the Ctrl shortcuts reach keyPressEvent wherever focus is.
    grabKeyboard();
    update();
}

// Each of x, y, width and height is scaled and rounded on its own: at ratio 1.5, QRect(10, 10,
// 101, 50) becomes (15, 15, 152, 75), since 151.5 rounds to 152.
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
    // The device-pixel picture is drawn scaled into the logical widget rectangle, so it fills the
    // window at any pixel ratio.
    painter.drawImage(rect(), m_picture);
    if (m_selection.isShown() && !m_selection.rect().isEmpty()) {
        painter.setPen(QPen(SelectionColour, 1));
        painter.setBrush(Qt::NoBrush);
        // The outline lies just outside the selected pixels, so it never hides them.
        painter.drawRect(m_selection.rect().adjusted(-1, -1, 0, 0));
    }
    // Only while dragging with a tool whose previews() is true is the shape drawn live; otherwise
    // nothing shows until release.
    const AnnotationTool* tool = currentTool();
    if (m_drawing && tool && tool->previews())
        tool->paint(painter, m_drawStart, m_drawEnd, m_options->colour());
}

void CaptureWindow::showLabels() {
    m_sizeLabel->setText(m_selection.sizeText());
    m_sizeLabel->adjustSize();
    m_infoLabel->adjustSize();
    // The colour label fills in with the first pointer move: keep room for one line.
    const QSize colour = m_infoLabel->size().expandedTo(QSize(0, m_sizeLabel->height()));
    // The info label is placed two pixels under the size label, so both are positioned from the
    // size label's spot.
    m_sizeLabel->move(Selection::labelsPosition(m_selection.rect(), m_sizeLabel->size(), colour, size()));
    m_infoLabel->move(m_sizeLabel->x(), m_sizeLabel->y() + m_sizeLabel->height() + 2);
    // The labels are shown only while the selection itself is shown.
    m_sizeLabel->setVisible(m_selection.isShown());
    m_infoLabel->setVisible(m_selection.isShown());
}

void CaptureWindow::placeToolbar() {
    // The toolbar is moved before it is shown, and raised above its sibling labels and text box.
    m_toolbar->move(Selection::toolbarPosition(m_selection.rect(), m_toolbar->size(), size()));
    m_toolbar->show();
    m_toolbar->raise();
}

void CaptureWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_choice.toolOn()) {
        // With a tool on, only a press inside the selection does anything: it starts a drawing.
        if (annotation::startsDrawing(m_selection.rect(), point)) {
            m_drawing = true;
            // Start and end coincide, so a preview before the first move is a zero-size shape.
            m_drawStart = m_drawEnd = point;
        }
        return;
    }
    // Any press outside tool mode hides the toolbar; it returns only when a release answers
    // ShowToolbar.
    m_toolbar->hide();
    m_selection.press(event->position().toPoint(), buttonOf(event->button()));
    // If the press leaves no selection shown, its labels go too.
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
    if (m_drawing) {
        // The end is clamped into the selection, so a drag that leaves it still draws inside it.
        m_drawEnd = annotation::clampInto(m_selection.rect(), point);
        update();
        return;
    }
    // With a tool on but no drawing under way, moves neither drag the selection nor change the
    // cursor.
    if (m_choice.toolOn())
        return;
    if (event->buttons() & Qt::LeftButton) {
        // The point goes to the drag the Selection began at the press, and the labels follow each
        // move.
        m_selection.dragTo(point);
        showLabels();
        update();
        return;
    }
    // The move cursor shows only while the Selection is moving and the pointer is inside it.
    setCursor(m_selection.isMoving() && m_selection.contains(point) ? Qt::SizeAllCursor : Qt::CrossCursor);
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The shape is stamped first, and the release is then still passed on to the Selection.
    if (m_drawing)
        finishDrawing(event->position().toPoint());
    // The Selection decides what a release means: toolbar and labels, the end of the capture, or
    // nothing.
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
    // Any answer but Send cancels, so every double click ends the capture one way or the other.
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
    // Ctrl+Z, Ctrl+Y and Ctrl+C are handled here; other keys, and these keys without Ctrl, go to
    // QWidget's default handling.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Z:
            undo();
            return;
        case Qt::Key_Y:
            redo();
            return;
        case Qt::Key_C:
            copyToClipboard();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

bool CaptureWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the text box are looked at; Escape there acts as on the window and is
    // consumed so the box never sees it.
    if (watched == m_textBox && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            QGuiApplication::clipboard()->clear();
            cancel();
            return true;
        }
        // The box grows with its text, measured before the key adds to it.
        m_textBox->resize(annotation::textBoxWidth(int(m_textBox->toPlainText().size())), m_textBox->height());
    }
    // Other keys carry on to the box after the resize, since QWidget's filter does not stop them.
    return QWidget::eventFilter(watched, event);
}

// Points at the window's own tool objects; None gives null, which paintEvent and finishDrawing
// treat as no shape tool.
const AnnotationTool* CaptureWindow::currentTool() const {
    switch (m_choice.tool()) {
    case ToolChoice::Tool::Arrow:
        return &m_arrow;
    case ToolChoice::Tool::Rectangle:
        return &m_rectangle;
    case ToolChoice::Tool::Ellipse:
        return &m_ellipse;
    case ToolChoice::Tool::Text:
        return &m_text;
    case ToolChoice::Tool::None:
        break;
    }
    return nullptr;
}

void CaptureWindow::chooseTool(ToolChoice::Tool tool, int button) {
    // The panel is set to text mode and placed against the toolbar before ToolChoice decides, so
    // it is ready whenever it is shown; ToolChoice gets the panel's current visibility to decide.
    m_options->setTextMode(tool == ToolChoice::Tool::Text);
    m_options->move(annotation::optionsPanelPosition(m_toolbar->geometry(), m_options->size(), size()));
    switch (m_choice.choose(tool, button, m_options->isVisible())) {
    case ToolChoice::Panel::Show:
        m_options->show();
        m_options->raise();
        break;
    case ToolChoice::Panel::Hide:
        m_options->hide();
        break;
    case ToolChoice::Panel::Keep:
        break;
    }
}

// Text takes two releases: the first opens the typing box and returns without touching the
// history, the next stamps the typed text. Shapes are painted at once from the press point to the
// clamped end. Every path except opening the box pushes the picture onto the history.
void CaptureWindow::finishDrawing(QPoint release) {
    m_drawing = false;
    const QPoint end = annotation::clampInto(m_selection.rect(), release);
    if (m_choice.tool() == ToolChoice::Tool::Text) {
        const int size = annotation::fontSizeFrom(m_options->fontSizeText());
        if (m_textBox->isHidden()) {
            QFont font = this->font();
            font.setPointSize(size);
            m_textBox->setFont(font);
            m_textBox->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                                         .arg(m_options->colour().name()));
            // The box opens at the raw release point, not the clamped end, one text line tall plus
            // 6 pixels.
            m_textBox->setGeometry(
                QRect(release, QSize(annotation::TextBoxInitialWidth, QFontMetrics(font).height() + 6)));
            m_textBox->show();
            m_textBox->raise();
            m_textBox->setFocus();
            m_textBox->grabKeyboard();
            update();
            return;
        }
        stampText();
    } else if (const AnnotationTool* tool = currentTool()) {
        QPainter painter(&m_picture);
        // Tool coordinates are logical; scaling by the pixel ratio lands the shape on the matching
        // device pixels of m_picture.
        painter.scale(m_screen.pixelRatio, m_screen.pixelRatio);
        tool->paint(painter, m_drawStart, end, m_options->colour());
    }
    m_history.push(m_picture);
    update();
}

void CaptureWindow::stampText() {
    QFont font = this->font();
    font.setPointSize(annotation::fontSizeFrom(m_options->fontSizeText()));
    {
        QPainter painter(&m_picture);
        painter.scale(m_screen.pixelRatio, m_screen.pixelRatio);
        TextTool::stamp(painter, m_textBox->pos(), m_textBox->toPlainText(), font, m_options->colour());
    }
    hideTextBox();
    // The window takes the keyboard back, which hideTextBox released from the box.
    grabKeyboard();
}

void CaptureWindow::hideTextBox() {
    // Only a visible box holds the keyboard grab, so only then is it released; clearing makes the
    // next box start empty.
    if (m_textBox->isVisible())
        m_textBox->releaseKeyboard();
    m_textBox->hide();
    m_textBox->clear();
}

void CaptureWindow::undo() {
    // Whatever undo answers, m_picture is reloaded from the history; BackToSelection also resets
    // the capture to before any selection.
    if (m_history.undo() == AnnotationHistory::Undo::BackToSelection) {
        // Below the first picture: back to choosing a selection, no tool on.
        m_selection.clear();
        m_choice.reset();
        m_toolbar->hide();
        m_options->hide();
        m_sizeLabel->hide();
        m_infoLabel->hide();
        hideTextBox();
        // The keyboard returns to the window after hideTextBox may have released the box's grab.
        grabKeyboard();
    }
    m_picture = m_history.current();
    update();
}

void CaptureWindow::redo() {
    // A redo with nothing to redo leaves the picture and the screen as they are.
    if (m_history.redo()) {
        m_picture = m_history.current();
        update();
    }
}

void CaptureWindow::copyToClipboard() {
    // With no selection, Ctrl+C leaves the clipboard as it was.
    if (m_selection.rect().isEmpty())
        return;
    QGuiApplication::clipboard()->setImage(selectedPicture());
}

// Tool buttons go to chooseTool with the action number as the button; every other button is first
// reported to ToolChoice through clicked, then acted on.
void CaptureWindow::toolbarTriggered(int action) {
    switch (static_cast<CaptureToolbar::Action>(action)) {
    case CaptureToolbar::Action::Arrow:
        chooseTool(ToolChoice::Tool::Arrow, action);
        return;
    case CaptureToolbar::Action::Text:
        chooseTool(ToolChoice::Tool::Text, action);
        return;
    case CaptureToolbar::Action::Ellipse:
        chooseTool(ToolChoice::Tool::Ellipse, action);
        return;
    case CaptureToolbar::Action::Rectangle:
        chooseTool(ToolChoice::Tool::Rectangle, action);
        return;
    default:
        break;
    }
    m_choice.clicked(action);
    switch (static_cast<CaptureToolbar::Action>(action)) {
    case CaptureToolbar::Action::Undo:
        undo();
        break;
    case CaptureToolbar::Action::Redo:
        redo();
        break;
    case CaptureToolbar::Action::Send:
        send();
        break;
    case CaptureToolbar::Action::Exit:
        cancel();
        break;
    case CaptureToolbar::Action::Save:
        save();
        break;
    default:
        break;
    }
}

// cancel, save and send share the same teardown; cancel also runs for Exit, Esc and EndCapture,
// and calls the cancel handler only if one is set.
void CaptureWindow::cancel() {
    hideTextBox();
    m_options->hide();
    releaseKeyboard();
    hide();
    if (m_cancelled)
        m_cancelled();
}

void CaptureWindow::save() {
    // The picture saved is the one shown, drawings included.
    const QImage picture = selectedPicture();
    hideTextBox();
    m_options->hide();
    releaseKeyboard();
    hide();
    // With no save handler the capture ends as a cancel would, so the cancel handler still runs.
    if (m_save)
        m_save(picture);
    else if (m_cancelled)
        m_cancelled();
}

void CaptureWindow::send() {
    // With no send handler set, the picture is dropped and no handler runs.
    const QImage picture = selectedPicture();
    hideTextBox();
    m_options->hide();
    releaseKeyboard();
    hide();
    if (m_send)
        m_send(picture);
}

} // namespace movari
