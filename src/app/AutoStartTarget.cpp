/*
 * Sends the auto-start state to the login view's check box, to the tray check held by the
 * settings, and to the stored setting; a failed store is reported with the settings file's last
 * error.
 */
#include "app/AutoStartTarget.h"

#include "core/Settings.h"
#include "signin/view/LoginView.h"

namespace movari {

void AutoStartTarget::setAutoStartBox(bool on) {
    // Setting the box runs its handler (LoginView::autoStartChanged → AutoStart::boxChanged).
    m_loginView.setAutoStartChecked(on);
}

void AutoStartTarget::setAutoStartTrayCheck(bool on) {
    m_settings.showAutoStart(on);
}

void AutoStartTarget::storeAutoStartSetting() {
    if (!m_settings.setValue(Settings::AutoStartKey, QStringLiteral("1")))
        m_saveFailed(m_settings.file().lastError());
}

} // namespace movari
