/*
 * A small frameless, always-on-top tool window that shows one question at a time and queues the
 * rest. askModal and showConfirmation both build a Question. They show it at once, or push it onto
 * m_waiting while m_asking is set. The buttons, the title label (secondary kind only) and a close
 * from outside each end the shown question: they clear m_asking, then call showNextQuestion, which
 * shows the oldest waiting question. A client question reports through its callback and m_answer.
 * The other kinds hand their script to the script runner on confirm. All layout is given in twips
 * and converted at the DPI passed to the constructor.
 */
#include "alerts/view/ConfirmationPopup.h"

#include "core/DisplayScale.h"

#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWindow>

namespace movari {

ConfirmationPopup::ConfirmationPopup(Kind kind, double dpi, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_kind(kind), m_dpi(dpi) {
    // Indexed by the Kind value, so the order must follow the enum: ClientQuestion,
    // ConsoleConfirmation, SecondaryConfirmation.
    static const char* names[] = {"clientQuestion", "consoleConfirmation", "secondaryConfirmation"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
    // Closing only hides the window, so the same pop-up is reused for every queued question.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // At 96 DPI, with 1440 twips to the inch, 3900 × 1800 twips is a fixed 260 × 120 pixels.
    const int w = twipsToPixels(WidthTwips, dpi);
    const int h = twipsToPixels(HeightTwips, dpi);
    setFixedSize(w, h);
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };

    m_handle = new QLabel(this);
    m_handle->setObjectName(QStringLiteral("dragHandle"));
    // This 420-twip top band is the drag area, and paintEvent takes its height as the height of
    // the blue title band.
    m_handle->setGeometry(0, 0, w, px(420));
    m_handle->installEventFilter(this);

    m_title = new QLabel(QStringLiteral("提示"), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(QFont(QStringLiteral("Arial"), 12));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setGeometry(px(150), px(60), px(1200), px(330));
    // Only the secondary kind makes the title clickable; eventFilter treats a press on it as
    // closing without confirming.
    if (kind == Kind::SecondaryConfirmation) {
        m_title->setCursor(Qt::PointingHandCursor);
        m_title->installEventFilter(this);
    }

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("message"));
    m_text->setFont(QFont(QStringLiteral("SimSun"), 10.5));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(px(200), px(520), w - px(400), px(560));

    const bool yesNo = kind == Kind::SecondaryConfirmation;
    m_confirm = new QPushButton(yesNo ? QStringLiteral("是") : QStringLiteral("确定"), this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_decline = new QPushButton(yesNo ? QStringLiteral("否") : QStringLiteral("关闭"), this);
    m_decline->setObjectName(QStringLiteral("declineButton"));
    m_confirm->setGeometry(px(900), px(1260), px(900), px(360));
    m_decline->setGeometry(px(2100), px(1260), px(900), px(360));
    setStyleSheet(QStringLiteral(
        "QPushButton { background: #ffffff; border: 1px solid #9cb6d3; border-radius: 3px; color: #234; }"
        "QPushButton:hover { background: #e8f2fd; border-color: #3b82c4; }"
        "QPushButton#confirmButton { background: #3b82c4; color: white; border-color: #2f6ea9; }"
        "QPushButton#confirmButton:hover { background: #4a91d3; }"));
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmationPopup::confirmPressed);
    connect(m_decline, &QPushButton::clicked, this, &ConfirmationPopup::declinePressed);
}

QString ConfirmationPopup::text() const {
    return m_text->text();
}

QPoint ConfirmationPopup::modalPosition(const QRect& mainWindow, double dpi) {
    return mainWindow.topLeft() + QPoint(twipsToPixels(900, dpi), twipsToPixels(1000, dpi));
}

// Example: a parent at x 100 and 800 wide, with a pop-up 260 wide, gives x = 100 + (800 - 260) / 2
// = 370. The top is a fixed offset below the parent's top, not centred vertically.
QPoint ConfirmationPopup::centredPosition(const QRect& parentWindow, QSize popup, double dpi) {
    return {parentWindow.left() + (parentWindow.width() - popup.width()) / 2,
            parentWindow.top() + twipsToPixels(2800, dpi)};
}

bool ConfirmationPopup::hiddenAboveScreen(const QRect& window) const {
    // A top edge more than 10 twips above the screen origin counts as parked above the screen.
    return pixelsToTwips(window.top(), m_dpi) < -10;
}

void ConfirmationPopup::askModal(const QString& text, const QRect& mainWindow, std::function<void(bool)> answer) {
    Question question{text, mainWindow, false, {}, std::move(answer)};
    // While a question is up the new one waits whole, with its own text, anchor, script and
    // callback, so answers are not mixed between questions.
    if (m_asking) {
        m_waiting.push_back(std::move(question));
        return;
    }
    showQuestion(std::move(question));
}

void ConfirmationPopup::showConfirmation(const QString& text, const QString& script, const QRect& parentWindow,
                                         bool parentMinimised) {
    Question question{text, parentWindow, parentMinimised, script, {}};
    if (m_asking) {
        m_waiting.push_back(std::move(question));
        return;
    }
    showQuestion(std::move(question));
}

void ConfirmationPopup::showQuestion(Question question) {
    m_asking = true;
    m_text->setText(question.text);
    // Only the client kind stores a callback and blocks the whole application; the other kinds
    // only keep the script for confirmPressed.
    if (m_kind == Kind::ClientQuestion) {
        m_onAnswer = std::move(question.answer);
        move(modalPosition(question.anchor, m_dpi));
        setWindowModality(Qt::ApplicationModal);
    } else {
        // A parent parked above the screen or minimised gives no useful anchor, so the pop-up
        // keeps its last place.
        if (!hiddenAboveScreen(question.anchor) && !question.anchorMinimised)
            move(centredPosition(question.anchor, size(), m_dpi));
        m_confirmedScript = question.script;
    }
    show();
    raise();
}

void ConfirmationPopup::finishQuestion() {
    // m_asking is cleared before close() so hideEvent sees no open question and does not count
    // this one as declined.
    m_asking = false;
    close();
    showNextQuestion();
}

void ConfirmationPopup::showNextQuestion() {
    // An answer handler may already have asked a follow-up question.
    if (m_asking || m_waiting.empty())
        return;
    Question next = std::move(m_waiting.front());
    m_waiting.pop_front();
    showQuestion(std::move(next));
}

void ConfirmationPopup::recentre(const QRect& parentWindow) {
    // Same rule as showQuestion: a pop-up parked above the screen or minimised is not moved, but
    // it is still raised.
    if (!hiddenAboveScreen(geometry()) && !isMinimized())
        move(centredPosition(parentWindow, size(), m_dpi));
    raise();
}

void ConfirmationPopup::confirmPressed() {
    if (m_kind == Kind::ClientQuestion) {
        m_answer = QStringLiteral("1");
        // The callback is taken out first, so a follow-up ask made from inside it cannot find a
        // stale callback. m_asking is cleared before close() so that hideEvent leaves m_answer at
        // "1".
        auto answer = std::exchange(m_onAnswer, {});
        m_asking = false;
        close();
        if (answer)
            answer(true);
        // If the callback already asked a new question, m_asking is set again and this does
        // nothing.
        showNextQuestion();
        return;
    }
    // An empty script leaves the window open.
    if (m_confirmedScript.isEmpty())
        return;
    // The script is taken out before running it, so the runner gets this question's script even if
    // it queues another confirmation.
    const QString script = std::exchange(m_confirmedScript, {});
    if (m_runScript)
        m_runScript(script);
    finishQuestion();
}

void ConfirmationPopup::declinePressed() {
    if (m_kind == Kind::ClientQuestion) {
        m_answer = QStringLiteral("0");
        auto answer = std::exchange(m_onAnswer, {});
        m_asking = false;
        close();
        // The decline hook runs before the answer callback, and only for the client kind.
        if (m_onDeclined)
            m_onDeclined();
        if (answer)
            answer(false);
        showNextQuestion();
        return;
    }
    // Cleared so that confirmedScript() reads empty once the question is declined.
    m_confirmedScript.clear();
    finishQuestion();
}

bool ConfirmationPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // On the secondary kind, a press on the title ends the question the same way as the
        // decline button.
        if (watched == m_title && m_kind == Kind::SecondaryConfirmation) {
            m_confirmedScript.clear();
            finishQuestion();
            return true;
        }
        // A press on the top band hands the move to the window system. Without a native window
        // handle, the press goes on to QWidget.
        if (watched == m_handle && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConfirmationPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, not from close() or hide(). A hide with
    // m_asking already cleared was started by a button that has already answered.
    if (event->spontaneous() || !m_asking)
        return;
    // Closed from outside without an answer: the question counts as declined,
    // and the next one still gets its turn.
    m_asking = false;
    m_confirmedScript.clear();
    if (m_kind == Kind::ClientQuestion)
        m_answer = QStringLiteral("0");
    if (auto answer = std::exchange(m_onAnswer, {}))
        answer(false);
    // Queued so the next question is shown after this hide has finished, not from inside it.
    QMetaObject::invokeMethod(this, [this] { showNextQuestion(); }, Qt::QueuedConnection);
}

void ConfirmationPopup::showEvent(QShowEvent* event) {
    // The mask rounds the corners with a radius of 3 pixels for the client question and 2 for the
    // others.
    const int corner = m_kind == Kind::ClientQuestion ? 6 : 4;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), corner / 2.0, corner / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QWidget::showEvent(event);
}

void ConfirmationPopup::paintEvent(QPaintEvent*) {
    // The background picture: a blue title band over a light body.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int band = m_handle->height();
    QLinearGradient title(0, 0, 0, band);
    title.setColorAt(0, QColor(0x4a, 0x93, 0xd8));
    title.setColorAt(1, QColor(0x2f, 0x74, 0xb8));
    p.fillRect(QRect(0, 0, width(), band), title);
    QLinearGradient body(0, band, 0, height());
    body.setColorAt(0, QColor(0xfb, 0xfd, 0xff));
    body.setColorAt(1, QColor(0xe9, 0xf1, 0xfa));
    p.fillRect(QRect(0, band, width(), height() - band), body);
    p.setPen(QColor(0x2f, 0x6e, 0xa9));
    // The -1 adjustment keeps the one-pixel outline inside the widget on the right and bottom
    // edges.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace movari
