#pragma once

// Areas for clients that lack one (the command-line bridge, tests of one
// area): the page's operations of a missing area do nothing. The composition
// root passes real areas; a client object without an area uses these.

#include "alerts/AlertOperations.h"
#include "console/SecondaryWindowOperations.h"
#include "screenshot/CaptureOperations.h"
#include "system/PresenceOperations.h"
#include "system/SystemOperations.h"
#include "upload/FileSendingOperations.h"
#include "window/ConsoleWindowOperations.h"

namespace movari {

// No console window area: every operation does nothing (and answers the neutral value).
class NoConsoleWindowArea : public ConsoleWindowOperations {
public:
    void switchMode(const QString& address, const QString& mode) override {
        Q_UNUSED(address);
        Q_UNUSED(mode);
    }
    bool isForeground() override { return false; }
    int activation() override { return 2; }
};

// No capture area: every operation does nothing (and answers the neutral value).
class NoCaptureArea : public CaptureOperations {
public:
    void startCapture(Mode mode) override { Q_UNUSED(mode); }
    void closeUpload() override {}
};

// No file-sending area: every operation does nothing (and answers the neutral value).
class NoFileSendingArea : public FileSendingOperations {
public:
    void openSendFileDialog(const QString& uploadAddress) override { Q_UNUSED(uploadAddress); }
};

// No system area: every operation does nothing (and answers the neutral value).
class NoSystemArea : public SystemOperations {
public:
    void openInBrowser(const QString& address) override { Q_UNUSED(address); }
    void openInDefaultBrowser(const QString& address) override { Q_UNUSED(address); }
    void openInSystemBrowser(const QString& address) override { Q_UNUSED(address); }
    void reportProblem(const QString& kind, const QString& file, const QString& line,
                       const QString& description) override {
        Q_UNUSED(kind);
        Q_UNUSED(file);
        Q_UNUSED(line);
        Q_UNUSED(description);
    }
    void writePageValue(const QString& name, const QString& value) override {
        Q_UNUSED(name);
        Q_UNUSED(value);
    }
    QString readPageValue(const QString& name) override {
        Q_UNUSED(name);
        return {};
    }
    void download(const QString& address, const QString& localFile, std::function<void(bool)> done) override {
        Q_UNUSED(address);
        Q_UNUSED(localFile);
        if (done)
            done(false);
    }
    void fillChosenAccount() override {}
};

// No presence area: every operation does nothing (and answers the neutral value).
class NoPresenceArea : public PresenceOperations {
public:
    void presenceChanged(const QString& code) override { Q_UNUSED(code); }
    void networkReported(const QString& state) override { Q_UNUSED(state); }
    bool networkAvailable() override { return false; }
};

// No alert area: every operation does nothing (and answers the neutral value).
class NoAlertArea : public AlertOperations {
public:
    void setAlertMode(int mode) override { Q_UNUSED(mode); }
    void setSound(int on) override { Q_UNUSED(on); }
    void popUp() override {}
    void popUpWithReminder() override {}
    void shake() override {}
    void showTip(int kind, const QString& text) override {
        Q_UNUSED(kind);
        Q_UNUSED(text);
    }
    void flashTray(int kind, const QString& stacked) override {
        Q_UNUSED(kind);
        Q_UNUSED(stacked);
    }
    void showConversation(const ConversationNotice& notice) override { Q_UNUSED(notice); }
    void showVisitorBalloon(const VisitorBalloon& balloon) override { Q_UNUSED(balloon); }
    void clearAlerts() override {}
    void removeConversation(const QString& id, const QString& source) override {
        Q_UNUSED(id);
        Q_UNUSED(source);
    }
    void closeTip() override {}
    void closeNoticeAndTip() override {}
    void confirm(const QString& text, const QString& scriptOnOk) override {
        Q_UNUSED(text);
        Q_UNUSED(scriptOnOk);
    }
    void showMessage(const QString& text) override { Q_UNUSED(text); }
    void openNotice(const QString& id, const QString& kind) override {
        Q_UNUSED(id);
        Q_UNUSED(kind);
    }
};

// No secondary-window area: every operation does nothing (and answers the neutral value).
class NoSecondaryWindowArea : public SecondaryWindowOperations {
public:
    void openBrowserWindow(const QString& caption, const WindowPlacement& place, const QString& address) override {
        Q_UNUSED(caption);
        Q_UNUSED(place);
        Q_UNUSED(address);
    }
    void openScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                            const QString& closingScript) override {
        Q_UNUSED(caption);
        Q_UNUSED(place);
        Q_UNUSED(address);
        Q_UNUSED(closingScript);
    }
    void openThirdScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                                 const QString& closingScript) override {
        Q_UNUSED(caption);
        Q_UNUSED(place);
        Q_UNUSED(address);
        Q_UNUSED(closingScript);
    }
    void hideAll() override {}
    void showOnTop(const QString& address) override { Q_UNUSED(address); }
};

} // namespace movari
