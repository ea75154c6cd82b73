#pragma once

#include "system/AutoStart.h"

#include <functional>

namespace movari {

class LoginView;
class Settings;

// What the autostart entry drives besides itself: the login window's box, the
// tray entry's mark and the setting "kjqd".
class AutoStartTarget final : public AutoStartSurroundings {
public:
    AutoStartTarget(LoginView& loginView, Settings& settings, std::function<void(const QString&)> saveFailed)
        : m_loginView(loginView), m_settings(settings), m_saveFailed(std::move(saveFailed)) {}

    void setAutoStartBox(bool on) override;
    void setAutoStartTrayCheck(bool on) override;
    void storeAutoStartSetting() override;

private:
    LoginView& m_loginView;
    Settings& m_settings;
    std::function<void(const QString&)> m_saveFailed;
};

} // namespace movari
