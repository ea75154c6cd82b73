#pragma once

#include "alerts/AlertOperations.h"

#include <functional>

namespace movari {

// The alerts area as far as it is built: bringing the console window forward
// and the two pop-ups the page opens. Windows are reached through the outlets
// the app connects, so the policy stays free of widgets.
class AlertCenter final : public AlertOperations {
public:
    struct Outlets {
        std::function<void()> bringWindowForward;
        // Brings the window forward and shakes it.
        std::function<void()> shakeWindow;
        // The console's confirmation: on OK the script runs in the console.
        std::function<void(const QString& text, const QString& scriptOnOk)> confirmInConsole;
        // A modal message of the client.
        std::function<void(const QString& text)> showMessage;
    };

    explicit AlertCenter(Outlets outlets) : m_outlets(std::move(outlets)) {}

    void popUp() override;
    void shake() override;
    void confirm(const QString& text, const QString& scriptOnOk) override;
    void showMessage(const QString& text) override;

private:
    Outlets m_outlets;
};

} // namespace movari
