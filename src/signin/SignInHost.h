#pragma once

#include <QString>

namespace movari {

// What the login window holds at the moment of a press.
struct SignInFields {
    QString account;            // account box text as shown (may be the placeholder)
    QString jobNumber;          // hidden job-number box
    QString password;           // password as typed (may be the placeholder "密码")
    bool conciseMode = true;    // "简洁模式" checked
    bool workbenchMode = false; // "工作台模式" checked
};

// The components around the sign-in: the login window's contents, the saved
// accounts, the console entry points and the main window. The app connects
// them; every operation has a harmless default so tests override only what
// they watch.
class SignInHost {
public:
    virtual ~SignInHost() = default;

    virtual SignInFields readFields() = 0;

    // A value of the settings file ("ms", "ckdx").
    virtual QString setting(const QString& key) {
        Q_UNUSED(key);
        return {};
    }
    // Press step 1: the console size for the size setting ("1" default, "3" full screen).
    virtual void prepareConsoleSize(const QString& sizeSetting) { Q_UNUSED(sizeSetting); }

    // First stage accepted: the online clock starts (first time only: automatic maximise when set).
    virtual void firstStageAccepted(bool firstTime) { Q_UNUSED(firstTime); }
    // The notice of the first-stage answer (title, framed text), for the notice window.
    virtual void noticeReceived(const QString& title, const QString& text) {
        Q_UNUSED(title);
        Q_UNUSED(text);
    }
    // Second stage confirmed: delete the last-sign-in file, save the account and the last sign-in.
    virtual void saveSignedInAccount() {}
    // Second stage: load the console address into the console browser. Returns
    // false when the host leaves that to the sign-in (it then navigates itself).
    virtual bool openConsole(const QString& address) {
        Q_UNUSED(address);
        return false;
    }
    // The agent accepted the upgrade: start the updater and end the client.
    virtual void upgradeAccepted() {}

    // Console-ready step.
    virtual void injectClient() {}
    virtual void bringToFront() {}
    virtual void updateOnlineStats() {}
    virtual void moveAccountToTop() {}
    virtual void applyIdleSetting() {}
    virtual void readConsoleConfig() {}
    virtual void stopCapsLockWatch() {}
    // First time only: show the console window centred at the console size and start the delayed injection.
    virtual void showConsoleWindow() {}
    virtual void consoleMouseDown() {}
    // Delayed notice: tell the page the notice is ready and show the notice window.
    virtual void showNotice() {}
};

} // namespace movari
