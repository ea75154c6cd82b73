#pragma once

#include "core/ConsoleReadiness.h"
#include "core/SharedState.h"

#include <QObject>
#include <QString>

#include <optional>

namespace movari {

// The pictures the tray icon can show.
enum class TrayPicture {
    Online,
    Away,
    Invisible,
    Blank,          // no picture: the dark phase of a message flash
    Call,           // incoming call
    NetworkFailure, // the network is down
    WeChat,         // WeChat follower message
};

enum class BalloonIcon { None, Information, Warning, Error };

// What a flash is about; each kind alternates between two frames.
enum class FlashKind { Message, Call, WeChat };

// How a balloon went away.
enum class BalloonEnd { TimedOut, Clicked };

struct TrayBalloon {
    QString title;
    QString text;
    BalloonIcon icon = BalloonIcon::None;
    int timeoutMs = 5000;
};

struct TrayFrame {
    TrayPicture picture = TrayPicture::Online;
    QString toolTip;
};

// What the tray icon shows: its picture, its tooltip and its balloons. The view
// (TrayIcon) renders whatever this holds; every decision lives here so it can
// be checked without a tray.
//
// Texts are cut to the room the notification area gives them, counted in
// bytes of the narrow code page: tooltip 127, balloon title 63, balloon text 255.
class TrayIconModel : public QObject {
    Q_OBJECT
public:
    static constexpr int ToolTipBytes = 127;
    static constexpr int BalloonTitleBytes = 63;
    static constexpr int BalloonTextBytes = 255;

    static inline const QString Title = QStringLiteral("MOVARI");
    // Tooltips while the network is down: after a balloon timed out, and after it was clicked.
    static inline const QString NetworkFailureTip = QStringLiteral("MOVARI提示您：当前网络异常,请查看修复!");
    static inline const QString DroppedOffTip = QStringLiteral("MOVARI提示您：网络异常,MOVARI已掉线!");
    static inline const QString ConsoleUnavailableTip = QStringLiteral("MOVARI提示您：控制台暂时不可用,请重新加载!");
    static inline const QString CallTip = QStringLiteral("您有新的来电，请注意回电!");
    static inline const QString WeChatTip = QStringLiteral("收到微信粉丝消息");

    TrayIconModel(const SharedState& state, const ConsoleReadiness& console, QObject* parent = nullptr);

    // Picture of a presence code ("1" online, "2" away, "0" invisible); none for any other code.
    static std::optional<TrayPicture> presencePicture(const QString& code);
    // Picture that goes with a balloon: network failure first, then the presence (online for unknown codes).
    static TrayPicture balloonPicture(bool networkFailed, const QString& presence);
    // Frame of a flash tick: the first or the second of the two alternating frames.
    static TrayFrame flashFrame(FlashKind kind, bool firstPhase);
    // Tooltip of a presence once the console is ready: "MOVARI " + name + state word, the
    // account and the online statistics, on three lines. Empty for an unknown code.
    static QString presenceToolTip(const QString& code, const QString& name, const QString& account,
                                   const QString& stats);
    // The text cut to at most maxBytes bytes of the narrow code page, never inside a character.
    static QString cutToBytes(const QString& text, int maxBytes);

    // Balloons with fixed texts.
    static TrayBalloon startupBalloon();    // adds the icon with the tooltip "MOVARI" and no balloon
    static TrayBalloon hideToTrayBalloon(); // the one-time balloon when the window first hides to the tray

    // What shows now.
    TrayPicture picture() const { return m_picture; }
    QString toolTip() const { return m_toolTip; }
    // True from a balloon request until the balloon timed out or was clicked.
    bool balloonUp() const { return m_balloonUp; }
    // The idle watch clears the mark when it sets the presence picture itself.
    void clearBalloonMark() { m_balloonUp = false; }
    // The tray menu opens only once the console is ready.
    bool consoleReady() const { return m_console.isConsoleReady(); }
    // Called when the console may have become ready; consoleReadyChanged() follows a change.
    void noteConsoleReady();

    // Inputs of the presence tooltip.
    void setPresence(const QString& code) { m_presence = code; }
    QString presence() const { return m_presence; }
    void setAgent(const QString& name, const QString& account);
    void setOnlineStats(const QString& text) { m_stats = text; }

    // The console page cannot be shown (its renderer ended too often): the
    // presence tooltip gives way to ConsoleUnavailableTip until it is cleared.
    void setConsoleUnavailable(bool unavailable);
    bool consoleUnavailable() const { return m_consoleUnavailable; }

    // Shows a picture with a tooltip; no balloon.
    void setIcon(TrayPicture picture, const QString& toolTip);
    // Shows the presence: with the full tooltip once the console is ready, with
    // "MOVARI " before. An unknown presence code leaves the icon as it is.
    void showPresence();
    // Shows a balloon and, with it, the presence or network picture with the
    // title as tooltip. A balloon with empty text only sets the icon and
    // tooltip. Once an exit was requested nothing changes but the balloon mark.
    // Returns whether the icon was updated.
    bool showBalloon(const TrayBalloon& balloon);
    void showStartupBalloon() { showBalloon(startupBalloon()); }
    void showHideToTrayBalloon() { showBalloon(hideToTrayBalloon()); }
    // One flash tick. Nothing is shown while the network is down or once the
    // client is quitting; returns whether the frame was shown.
    bool showFlash(FlashKind kind, bool firstPhase);
    // A balloon timed out or was clicked: the mark is cleared; while the
    // network is down the icon shows the failure with its tooltip.
    void endBalloon(BalloonEnd end);

Q_SIGNALS:
    // The picture or the tooltip changed.
    void changed();
    // A balloon is to be shown (the icon is added first when it is not shown yet).
    void balloonRequested(const movari::TrayBalloon& balloon);
    // A balloon went away; the alerts clear their balloon marks.
    void balloonEnded(movari::BalloonEnd end);
    // consoleReady() changed: the tray menu may open from now on (or no longer).
    void consoleReadyChanged(bool ready);

private:
    bool networkFailed() const { return m_state.network == NetworkState::Failed; }

    const SharedState& m_state;
    const ConsoleReadiness& m_console;
    QString m_presence = QStringLiteral("1");
    QString m_name;
    QString m_account;
    QString m_stats;
    TrayPicture m_picture = TrayPicture::Online;
    QString m_toolTip = Title;
    bool m_balloonUp = false;
    bool m_consoleUnavailable = false;
    bool m_consoleReadySeen = false; // consoleReady() when last noted: never, at start
};

} // namespace movari
