#pragma once

#include "alerts/AlertOperations.h"
#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace movari {

// What a tray flash is about ("Tell" of the page: "消息", "电话", "群").
enum class AlertFlashKind { Message, Call, WeChat };

// The picture of the tip window's first face.
enum class TipPicture { None, NewMessage, Visitor, Call, WeChat };

// What a pop-up does to the console window.
enum class PopUpAction { Nothing, ShowMaximised, BringToFront };

// The console window as the pop-up rule sees it.
struct PopUpWindowState {
    bool foreground = false;
    bool maximised = false;
    bool maximisedBeforeHidden = false;
    bool minimised = false;
    bool hidden = false;
};

// What the alert policy asks of the rest of the client: the console window,
// the page, the tray, the tip window and the conversation panel.
class AlertSurroundings {
public:
    virtual ~AlertSurroundings() = default;

    // Pop-ups ----------------------------------------------------------------------------------------------
    // The console window's state for the pop-up rule.
    virtual PopUpWindowState windowState() = 0;
    // Taskbar entry visible, an edge-hidden window revealed; then the action.
    virtual void popUpWindow(PopUpAction action) = 0;
    // Shakes the window (one at or above the screen's top is shaken back down to it).
    virtual void shakeWindow() = 0;
    // Lets queued window events and page calls run first.
    virtual void processPendingEvents() = 0;
    // An edge-hidden window slides back in (after clearing).
    virtual void slideInIfEdgeHidden() = 0;
    // The console's confirmation: on OK the script runs in the console.
    virtual void confirmInConsole(const QString& text, const QString& scriptOnOk) = 0;
    // A modal message of the client.
    virtual void showMessage(const QString& text) = 0;
    // A message box that closes itself after ms.
    virtual void showTimedWarning(const QString& title, const QString& text, int ms) = 0;

    // Page, settings, state ----------------------------------------------------------------------------------
    virtual void runScript(const QString& script) = 0;
    virtual bool consoleReady() = 0;
    virtual bool networkDown() = 0;
    virtual bool quitting() = 0;
    // Tray menu checks: the alert mode (0 none, 1 to 4) and the sound switch.
    virtual int alertMode() = 0;
    virtual void checkAlertMode(int mode) = 0;
    virtual bool soundOn() = 0;
    virtual void checkSound(bool on) = 0;
    // The visitor-entry reminder ("ShowMessage") is ticked.
    virtual bool visitorReminderOn() = 0;

    // Tray ---------------------------------------------------------------------------------------------------
    // One flash frame; first phase is the TimeA frame.
    virtual void showFlashFrame(AlertFlashKind kind, bool firstPhase) = 0;
    // The console window's taskbar button flashes once.
    virtual void flashTaskbarButton() = 0;
    // The tray shows the presence picture and tooltip again.
    virtual void showPresenceIcon() = 0;
    virtual void showBalloon(const QString& title, const QString& text, int ms) = 0;
    // The console browser goes back to its origin (a shake may have moved it).
    virtual void resetConsoleOffset() = 0;

    // Tip window and conversation panel ----------------------------------------------------------------------
    // True while the tip window's reminder face is up (its 6 s or 50 ms timer runs).
    virtual bool tipReminderUp() = 0;
    // True while only its 6 s timer runs.
    virtual bool tipReminderSixSecondsUp() = 0;
    virtual void showTipCount(int count) = 0;
    virtual void openTip(int style, TipPicture picture, const QString& text) = 0;
    virtual void closeTip() = 0;
    virtual void closeNoticeAndTip() = 0;
    // The text last given to the panel, which the page reads back.
    virtual void panelTextChanged(const QString& text) = 0;
    // A cleaned conversation entry for the panel.
    virtual void conversationRow(const ConversationNotice& notice) = 0;
    virtual void removeConversationRow(const QString& id, const QString& source) = 0;
    virtual void openNotice(const QString& id, const QString& kind) = 0;
};

// The alert policy: alert mode and sound mirror of the tray menu, tray
// flashing on two alternating 500 ms ticks, the visitor balloon, the tip
// window's counter, conversation entries, pop-ups, the shake and clearing.
// Windows, the tray and the page are reached through its surroundings, so
// every rule here runs against a fake clock and recorded surroundings in tests.
class AlertCenter final : public AlertOperations {
public:
    static constexpr int FlashTickMs = 500;
    static constexpr int WarningMs = 10000;
    static constexpr int BalloonMs = 5000;
    static constexpr int PanelTextChars = 12;

    static inline const QString WarningTitle = QStringLiteral("修改失败");
    static inline const QString WarningText = QStringLiteral("  \r\n 请在登录以后再进行修改!");
    static inline const QString BalloonTitle = QStringLiteral("MOVARI");
    static inline const QString ClearSoundScript = QStringLiteral("mvclient.clear_sound()");
    // Page words of the flash kinds.
    static inline const QString MessageWord = QStringLiteral("消息");
    static inline const QString CallWord = QStringLiteral("电话");
    static inline const QString WeChatWord = QStringLiteral("群");

    AlertCenter(TimerSource& timers, AlertSurroundings& surroundings);

    // Page operations.
    void setAlertMode(int mode) override;
    void setSound(int on) override;
    void popUp() override;
    void popUpWithReminder() override;
    void shake() override;
    void showTip(int kind, const QString& text) override;
    void flashTray(int kind, const QString& stacked) override;
    void showConversation(const ConversationNotice& notice) override;
    void showVisitorBalloon(const VisitorBalloon& balloon) override;
    void clearAlerts() override;
    void removeConversation(const QString& id, const QString& source) override;
    void closeTip() override;
    void closeNoticeAndTip() override;
    void confirm(const QString& text, const QString& scriptOnOk) override;
    void showMessage(const QString& text) override;
    void openNotice(const QString& id, const QString& kind) override;

    // Tray menu: the alert-mode entries and the sound switch. Refused with a
    // timed warning until the console is ready.
    void chooseAlertMode(int mode);
    void toggleSound();

    // Stops the flash; unless the network is down or a balloon was asked for
    // meanwhile, the tray goes back to its presence refresh.
    void stopFlash();
    // The tip window's reminder was closed by the agent: counting starts again.
    void resetTipCount() { m_tipCount = 1; }
    // The console window was restored: no unread alerts pending.
    void clearUnread() { m_unread = false; }
    // A visitor balloon timed out or was clicked.
    void balloonEnded() {
        m_balloonUp = false;
        m_trayRefresh = true;
    }

    // The text a conversation entry shows: the message without its markup, cut to 12 characters.
    static QString cleanMessageText(const QString& html);
    // The tip window's first-face picture for a tip text.
    static TipPicture tipPicture(const QString& text);
    // The balloon text of a visitor entering the site.
    static QString visitorBalloonText(const VisitorBalloon& balloon);
    static PopUpAction popUpAction(const PopUpWindowState& state);

    // State.
    bool flashing() const { return m_firstPhase->isActive() || m_secondPhase->isActive(); }
    // The first-phase (TimeA) timer is the one running now.
    bool firstPhaseRunning() const { return m_firstPhase->isActive(); }
    bool flashRequested() const { return m_flashRequested; }
    bool flashPending() const { return m_flashPending; }
    bool unreadPending() const { return m_unread; }
    std::optional<AlertFlashKind> flashKind() const { return m_kind; }
    int tipCount() const { return m_tipCount; }
    bool balloonUp() const { return m_balloonUp; }
    bool balloonAskedWhileIdle() const { return m_balloonAsked; }
    QString lastPanelText() const { return m_lastPanelText; }
    QString presence() const { return m_presence; }
    // False while a flash holds the tray: the presence refresh is held back.
    bool trayRefreshOn() const { return m_trayRefresh; }

private:
    void flashTick(bool firstPhase);
    void startFlash(AlertFlashKind kind);
    void countTipReminder();
    void restartTrayRefresh();
    void warnNotReady();
    void runScript(const QString& script);
    bool networkDown() const { return m_out.networkDown(); }
    void popUpWindow(bool startRefresh, bool countReminder);

    TimerSource& m_timers;
    AlertSurroundings& m_out;
    std::unique_ptr<ManagedTimer> m_firstPhase;
    std::unique_ptr<ManagedTimer> m_secondPhase;
    std::optional<AlertFlashKind> m_kind;
    bool m_flashRequested = false;
    bool m_flashPending = false;
    bool m_unread = false;
    int m_tipCount = 1;
    bool m_balloonUp = false;
    bool m_balloonAsked = false;
    QString m_lastPanelText;
    QString m_presence = QStringLiteral("1");
    bool m_trayRefresh = true;
    bool m_stopping = false;
};

} // namespace movari
