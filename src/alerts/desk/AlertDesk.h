#pragma once

#include "alerts/AlertCenter.h"
#include "alerts/ConversationPanel.h"
#include "alerts/TipWindow.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace movari {

class ConfirmationPopup;
class ConsoleWindow;
class ConsoleWindowController;
class ConversationNotifications;
class ConversationPanelView;
class DesktopNotifications;
class MessagePresenter;
class Settings;
class SignIn;
class TipWindowView;
class TrayIconModel;
class TrayMenuState;
struct SharedState;

// The alerts area put together: the alert policy, the conversation panel and
// the tip window with their widgets, and the console's confirmation pop-up.
// It answers what they ask of the console window, the tray, the settings and
// the sign-in; what goes to the console page leaves as signals.
class AlertDesk final : public QObject, private AlertSurroundings, private PanelSurroundings, private TipSurroundings {
    Q_OBJECT
public:
    struct Parts {
        TimerSource& timers;
        double dpi;
        ConsoleWindow& window;
        ConsoleWindowController& windowRules;
        TrayIconModel& tray;
        TrayMenuState& trayMenu;
        Settings& settings;
        SignIn& signIn;
        MessagePresenter& messages;
        SharedState& shared;
    };
    explicit AlertDesk(Parts parts, QObject* parent = nullptr);
    ~AlertDesk() override;

    AlertCenter& center() { return m_center; }
    ConversationPanel& panel() { return m_panel; }
    TipWindow& tip() { return m_tip; }
    QWidget* panelWidget() const;
    QWidget* tipWidget() const;

    // The flash stops and, unless the network is down or a balloon holds it, the presence picture returns.
    void stopFlashShowingPresence();
    // The console page's alert sound stops (once the console is ready).
    void silenceConsole();
    // The tip window, when up, goes above a window that was just raised.
    void raiseTip();
    // The conversations also as desktop notifications (where windows cannot be
    // placed, instead of the panel at the tray). The bus is reached the first time.
    // tipsToo: the tip window's texts come as a notification instead of the window.
    void setDesktopNotifications(bool on, bool tipsToo = false);
    bool desktopNotifications() const;

    // The agent's display name, which the tip's reminder face shows.
    void setAgentName(const QString& name) { m_agentName = name; }

Q_SIGNALS:
    // A script for the console page.
    void consoleScript(const QString& script);
    // The conversation text the page reads back ("liaotian_neirong").
    void conversationTextChanged(const QString& text);
    // The page pushed a notice: its card is to be opened.
    void noticeRequested(const QString& id, const QString& kind);
    // The notice card goes (with the tip window).
    void noticeCardCloseRequested();

private:
    void showConsoleConfirmation(const QString& text, const QString& script);

    // AlertSurroundings
    PopUpWindowState windowState() override;
    void popUpWindow(PopUpAction action) override;
    void shakeWindow() override;
    void processPendingEvents() override;
    void slideInIfEdgeHidden() override;
    void confirmInConsole(const QString& text, const QString& scriptOnOk) override;
    void showMessage(const QString& text) override;
    void showTimedWarning(const QString& title, const QString& text, int ms) override;
    void runScript(const QString& script) override;
    bool consoleReady() override;
    bool networkDown() override;
    bool quitting() override;
    int alertMode() override;
    void checkAlertMode(int mode) override;
    bool soundOn() override;
    void checkSound(bool on) override;
    bool visitorReminderOn() override;
    void showFlashFrame(AlertFlashKind kind, bool firstPhase) override;
    void flashTaskbarButton() override;
    void showPresenceIcon() override;
    void showBalloon(const QString& title, const QString& text, int ms) override;
    void resetConsoleOffset() override;
    bool tipReminderUp() override;
    bool tipReminderSixSecondsUp() override;
    void showTipCount(int count) override;
    void openTip(int style, TipPicture picture, const QString& text) override;
    void closeTip() override;
    void closeNoticeAndTip() override;
    void panelTextChanged(const QString& text) override;
    void conversationRow(const ConversationNotice& notice) override;
    void removeConversationRow(const QString& id, const QString& source) override;
    void openNotice(const QString& id, const QString& kind) override;

    // PanelSurroundings (runScript, stopFlash, closeTip and pointer are shared)
    void stopFlash() override;
    void showMainWindow() override;
    void stopTipBlink() override;
    void hideTipFaces() override;
    void showTipReminder() override;
    void showPanelAt(const QRect& place) override;
    void hidePanelView() override;
    void panelChanged() override;
    QPoint pointer() override;
    QRect screenArea(const QPoint& at) override;

    // TipSurroundings
    void showTipAt(const QRect& place) override;
    void hideTipView() override;
    void setTipAlpha(int alpha) override;
    void tipChanged() override;
    QRect screenAt(const QPoint& at) override;
    void popUpConsole() override;
    void clearPanel() override;
    void resetAlertCount() override;

    Parts m_parts;
    AlertCenter m_center;
    ConversationPanel m_panel;
    std::unique_ptr<ConversationPanelView> m_panelView;
    TipWindow m_tip;
    std::unique_ptr<TipWindowView> m_tipView;
    std::unique_ptr<ConfirmationPopup> m_consoleConfirmation;
    std::unique_ptr<DesktopNotifications> m_desktopNotifications;
    std::unique_ptr<ConversationNotifications> m_conversationNotifications;
    bool m_tipsAsNotifications = false;
    QString m_agentName;
};

} // namespace movari
