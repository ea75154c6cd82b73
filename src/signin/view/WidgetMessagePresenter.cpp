/*
 * Shows the sign-in flow's messages over the main window: non-modal boxes that delete themselves
 * on close, and yes/no questions through one ConfirmationPopup that tanchu creates on first use
 * and reuses.
 */
#include "signin/view/WidgetMessagePresenter.h"

#include "alerts/view/ConfirmationPopup.h"

#include <QMessageBox>
#include <QTimer>

namespace movari {

WidgetMessagePresenter::WidgetMessagePresenter(QWidget* mainWindow, double dpi)
    : m_mainWindow(mainWindow), m_dpi(dpi) {}

WidgetMessagePresenter::~WidgetMessagePresenter() {
    // The popup is made without a parent, so the presenter deletes it; the QPointer is null if it
    // is already gone.
    delete m_question;
}

void WidgetMessagePresenter::showTimedMessage(const QString& text, const QString& caption, Icon icon,
                                              int closeAfterMs) {
    // Any icon other than Critical or Exclamation shows as Information.
    const QMessageBox::Icon boxIcon = icon == Icon::Critical      ? QMessageBox::Critical
                                      : icon == Icon::Exclamation ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    auto* box = new QMessageBox(boxIcon, caption, text, QMessageBox::Ok, m_mainWindow);
    box->setObjectName(QStringLiteral("timedMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // With zero or less the box stays until the user closes it; the timer is tied to the box, so
    // it does nothing if the box is already closed.
    if (closeAfterMs > 0)
        QTimer::singleShot(closeAfterMs, box, &QWidget::close);
    box->show();
}

ConfirmationPopup* WidgetMessagePresenter::tanchu() {
    if (!m_question)
        m_question = new ConfirmationPopup(ConfirmationPopup::Kind::ClientQuestion, m_dpi, nullptr);
    return m_question;
}

void WidgetMessagePresenter::confirm(const QString& text, std::function<void(bool)> answer) {
    // If the main window is gone, the popup gets an empty anchor rectangle.
    const QRect anchor = m_mainWindow ? m_mainWindow->frameGeometry() : QRect();
    ConfirmationPopup* popup = tanchu();
    popup->askModal(text, anchor, [popup, answer = std::move(answer)](bool yes) {
        popup->resetAnswer(); // the caller has read the answer
        if (answer)
            answer(yes);
    });
}

} // namespace movari
