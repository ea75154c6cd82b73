#pragma once

#include "core/ConsoleReadiness.h"
#include "platform/TimerSource.h"
#include "window/ConsoleWindowOperations.h"
#include "window/EdgeDock.h"
#include "window/WindowShake.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace movari {

class Settings;
struct SharedState;
class WindowSurface;

// The console window's rules: sizes of the two console modes and the mode
// switch, what follows every size or state change, the always-on-top rule,
// edge hiding, the shake, bringing the window to the front and its taskbar
// button. It decides; the view (a WindowSurface) applies. What other areas
// do in response (alerts, tray, pop-ups) leaves as signals.
class ConsoleWindowController final : public QObject, public ConsoleWindowOperations {
    Q_OBJECT
public:
    // Writes window.<object>.<name> in the console page.
    using PropertyWriter = std::function<void(const QString& object, const QString& name, const QString& value)>;
    // Reads a property ("className") of the page element with the given id.
    using ElementReader =
        std::function<void(const QString& id, const QString& property, std::function<void(QString)> done)>;
    // Loads an address into the console browser.
    using Navigator = std::function<void(const QString& address)>;

    // Page names this window uses.
    static inline const QString PageObject = QStringLiteral("mvclient");
    static inline const QString MaximisedProperty = QStringLiteral("is_max");
    static inline const QString ChatElement = QStringLiteral("chating");
    static inline const QString NoChatClass = QStringLiteral("f2");
    // Console servers' addresses begin with this; any other address gets the small window.
    static inline const QString ConsoleAddressPrefix = QStringLiteral("http://w");

    static constexpr QSize SmallWindowTwips{3900, 2940};
    static constexpr QSize ConciseOverlayTwips{10610, 8820};
    static constexpr QSize ConciseFullOverlayTwips{12840, 10000};
    static constexpr QSize WorkbenchOverlayTwips{14400, 9820};
    static constexpr QSize WorkbenchFullOverlayTwips{16100, 11600};
    static constexpr QSize LoadingPictureTwips{3375, 355};
    static constexpr int LoadingPictureBelowCentreTwips = 300;
    static constexpr int ModeSwitchOverlayMs = 1500;
    // A revealed window keeps its top this far above the screen.
    static constexpr int RevealedTopTwips = -5;
    static constexpr int SlidUpForActivationTwips = -3;
    static constexpr int SlidUpForRevealTwips = -6;
    // A window shown by the hot key higher than this is slid up: the edge watch restarts.
    static constexpr int SlidUpForHotKeyTwips = -8;

    ConsoleWindowController(WindowSurface& surface, TimerSource& timers, Settings& settings, const SharedState& shared,
                            const ConsoleReadiness& console, QObject* parent = nullptr);
    ~ConsoleWindowController() override;

    // The console page, once it exists. Without them, page writes are dropped
    // and a chat-state read counts as "no chat open".
    void setPage(PropertyWriter writer, ElementReader reader, Navigator navigator);

    // Page operations.
    void switchMode(const QString& address, const QString& mode) override;
    bool isForeground() override;
    int activation() override;

    // Settings: connect to Settings::changed, edgeHideTurnedOff,
    // edgeWatchRearmRequested, defaultSizeRequested, fullScreenRequested.
    void settingChanged(const QString& key);
    void edgeHideTurnedOff();
    void rearmEdgeWatch();
    void applyDefaultSize(QSize twips);
    void applyFullScreen();
    // Topmost when "always on top" is on; otherwise not, and the alert windows go on top.
    void applyOnTopRule();

    // From the view.
    void windowResized();
    void windowMovedByUser();
    void dragStarted();
    void dragEnded();

    // The console layout for this console address: a small window for an
    // address that is not a console server's. True when it was made small.
    bool applyConsoleLayout(const QString& consoleAddress);
    // Stops alert flashing and undoes a shake of the browser.
    void stopAlertFlashing();
    // Restored, revealed when slid up, shown and raised.
    void bringToFront();
    // The window part of opening the window from the tray menu.
    void showFromTray();
    // The hot key's parts: back as it was (maximised or normal), back
    // maximised, hidden; and what follows either (alerts dismissed and stopped).
    void showFromHotKey();
    void showMaximisedFromHotKey();
    void hideFromHotKey();
    void quietAlertsAfterHotKey();
    // Gives or removes the taskbar button; the window is hidden when it
    // changes and shown again only with showAgain.
    void setTaskbarButton(bool on, bool showAgain = false);
    void shake(bool backToEdge);

    // 1 while maximised (kept through minimising), 0 in normal state.
    bool maximisedMark() const { return m_maximisedMark; }
    // Whether the window was maximised when edge hiding was last turned off.
    bool maximisedWhenEdgeHideTurnedOff() const { return m_maximisedAtEdgeHideOff; }
    bool modeOverlayShown() const { return m_overlayEnd->isActive(); }

    EdgeDock& edgeDock() { return m_dock; }
    WindowShake& windowShake() { return m_shake; }

Q_SIGNALS:
    // Dismiss every entry of the conversation alert panel.
    void alertsDismissRequested();
    // The mode switch's overlay went (the new console page has had its time to load).
    void modeSwitchFinished();
    // Stop the alert flash timers and clear the alert marks (the alerts area's part of stopping).
    void alertFlashingStopRequested();
    // Refresh the tray icon and tooltip for the presence.
    void trayStatusRefreshRequested();
    // Stop the tip window's timer.
    void tipTimerStopRequested();
    // The window was minimised: the tray shows the presence or the network failure.
    void minimised();
    // "Always on top" is off: the notice and tip windows go on top instead.
    void alertWindowsOnTopRequested();
    // The window's size or state changed: the confirmation pop-up follows it.
    void confirmationRepositionRequested();
    // The window was brought to the front (the pending-message mark clears).
    void broughtToFront();

private:
    void finishModeSwitch();
    void writeMaximised(bool on);
    void revealIfSlidUp();
    bool edgeHideOn() const;

    WindowSurface& m_surface;
    Settings& m_settings;
    const SharedState& m_shared;
    const ConsoleReadiness& m_console;
    EdgeDock m_dock;
    WindowShake m_shake;
    std::unique_ptr<ManagedTimer> m_overlayEnd;
    PropertyWriter m_writeProperty;
    ElementReader m_readElement;
    Navigator m_navigate;
    QSize m_overlaySize = ConciseOverlayTwips;
    bool m_maximisedMark = false;
    bool m_maximisedAtEdgeHideOff = false;
};

} // namespace movari
