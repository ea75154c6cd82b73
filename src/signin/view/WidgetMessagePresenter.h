#pragma once

#include "signin/MessagePresenter.h"

#include <QPointer>
#include <QWidget>

namespace movari {

class ConfirmationPopup;

// Message boxes that close themselves, and the client's yes/no pop-up
// (tanchu) placed over the main window.
class WidgetMessagePresenter final : public MessagePresenter {
public:
    explicit WidgetMessagePresenter(QWidget* mainWindow, double dpi);
    ~WidgetMessagePresenter() override;

    void showTimedMessage(const QString& text, const QString& caption, Icon icon, int closeAfterMs) override;
    void confirm(const QString& text, std::function<void(bool)> answer) override;

    ConfirmationPopup* tanchu();

private:
    QPointer<QWidget> m_mainWindow;
    double m_dpi;
    QPointer<ConfirmationPopup> m_question;
};

} // namespace movari
