/*
 * Keeps the menu check states in step with the settings file: apply, applyMode and
 * applyAutoHideAtStart read keys at start-up, restoreDefaults rewrites the default line, and each
 * menu entry updates m_menu, writes its key and signals. store writes and then emits changed(key),
 * while save only writes, so the idle entries can emit changed once their menu state is final. A
 * failed write emits saveFailed, but the menu state changes anyway. Console sizes are in twips and
 * depend on m_modeNo and the display class.
 */
#include "Settings.h"

#include <cmath>

namespace movari {

namespace {
// The check interval passed with idleWatchStartRequested when an automatic away or invisible
// choice is made.
constexpr int IdleCheckMs = 4000;
// The on/off keys store these. "autoys" reuses them with other meanings: "1" means no idle action
// and "0" means away.
const QString On = QStringLiteral("1");
const QString Off = QStringLiteral("0");
} // namespace

Settings::Settings(SettingsFile file, ScaleClass scale, const ConsoleReadiness& console,
                   std::function<QSize()> screenSizeTwips, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_scale(scale), m_console(console),
      m_screenSizeTwips(std::move(screenSizeTwips)) {}

void Settings::save(const QString& key, const QString& value) {
    if (!m_file.setValue(key, value))
        Q_EMIT saveFailed(m_file.lastError());
}

void Settings::store(const QString& key, const QString& value) {
    save(key, value);
    Q_EMIT changed(key);
}

void Settings::apply() {
    // One read of the file for all keys.
    const QString line = m_file.joinedText();
    const auto value = [&line](const QString& key) { return SettingsFile::valueIn(line, key); };

    m_menu.onTop = value(OnTopKey) == On;
    Q_EMIT changed(OnTopKey);
    // visitorAlert and hotKey are set without a changed signal; only onTop is announced here.
    m_menu.visitorAlert = value(VisitorAlertKey) == On;
    m_menu.hotKey = value(HotKeyKey) == On;

    // "1" clears the idle choice and stops the watch. "0" and "2" set only their own flag. Any
    // other value leaves the menu as it was.
    const QString idle = value(IdleKey);
    if (idle == On) {
        Q_EMIT idleWatchStopRequested();
        checkIdle(true, false, false);
    } else if (idle == Off) {
        m_menu.idleAway = true;
    } else if (idle == QLatin1String("2")) {
        m_menu.idleInvisible = true;
    }

    // "1" sizes by the current m_modeNo and "3" takes the screen less a margin; other values keep
    // the size already held.
    const QString size = value(WindowSizeKey);
    if (size == On) {
        m_menu.defaultSize = true;
        applyModeSize();
    } else if (size == QLatin1String("3")) {
        m_menu.fullScreen = true;
        const QSize full = fullScreenSize();
        m_consoleWidth = full.width();
        m_consoleHeight = full.height();
    }
}

void Settings::restoreDefaults() {
    // A failed write is reported, but the menus and sizes below are reset regardless.
    if (!m_file.writeDefaultLine())
        Q_EMIT saveFailed(m_file.lastError());

    m_menu.onTop = false;
    m_menu.visitorAlert = true;
    m_menu.hotKey = true;
    m_menu.edgeHide = false;
    Q_EMIT changed(OnTopKey);
    Q_EMIT changed(EdgeHideKey);

    m_menu.autoStart = false;
    checkIdle(true, false, false);
    Q_EMIT autoAwayChoiceChanged(AutoAwayChoice::None);
    m_menu.defaultSize = true;
    m_menu.fullScreen = false;

    // Restore-defaults uses the standard sizes whatever the display class.
    if (m_menu.concise) {
        // These match what applyModeSize gives the standard class for mode 1, and for mode 2
        // below; the choice follows the menu's concise flag, not m_modeNo.
        m_consoleWidth = 10610;
        m_consoleHeight = 8820;
    } else {
        m_consoleWidth = 14400;
        m_consoleHeight = 9820;
    }
    Q_EMIT defaultsRestored();
}

void Settings::confirmRestoreDefaults(bool confirmed) {
    if (confirmed)
        restoreDefaults();
}

void Settings::applyAutoHideAtStart() {
    if (m_file.value(EdgeHideKey) != On)
        return;
    m_menu.edgeHide = true;
    Q_EMIT changed(EdgeHideKey);
}

void Settings::applyMode() {
    // Only "2" means workbench; any other value, or an absent key, checks concise.
    const bool workbench = m_file.value(ModeKey) == QLatin1String("2");
    m_menu.workbench = workbench;
    m_menu.concise = !workbench;
}

void Settings::prepareConsoleSize(int mode, const QString& sizeSetting) {
    // The mode counts whatever the size setting: "默认窗口" later sizes by it.
    m_modeNo = mode;
    if (sizeSetting == On) {
        m_menu.defaultSize = true;
        applyModeSize();
    } else if (sizeSetting == QLatin1String("3")) {
        m_menu.fullScreen = true;
        const QSize full = fullScreenSize();
        m_consoleWidth = full.width();
        m_consoleHeight = full.height();
    }
}

void Settings::applyModeSize() {
    const bool standard = m_scale == ScaleClass::Standard;
    // Modes other than 1 and 2 leave the size unchanged; mode 2 on a non-standard display gives
    // 11000 by 7880.
    if (m_modeNo == 1) {
        m_consoleWidth = standard ? 10610 : 8580;
        m_consoleHeight = standard ? 8820 : 6880;
    } else if (m_modeNo == 2) {
        m_consoleWidth = standard ? 14400 : 11000;
        m_consoleHeight = standard ? 9820 : 7880;
    }
}

QSize Settings::fullScreenSize() const {
    // Without a screen callback a 19200 by 10800 screen is assumed, which gives 18400 by 10000
    // after the 800-twip margin on each axis.
    const QSize screen = m_screenSizeTwips ? m_screenSizeTwips() : QSize(19200, 10800);
    return {int(std::lround(screen.width() - 800.0)), int(std::lround(screen.height() - 800.0))};
}

bool Settings::requireConsole() {
    if (m_console.isConsoleReady())
        return true;
    // The refusal is shown for RefusalMs and the menu action is dropped.
    Q_EMIT messageRequested(RefusalText, RefusalCaption, RefusalMs);
    return false;
}

void Settings::checkIdle(bool none, bool away, bool invisible) {
    m_menu.idleNone = none;
    m_menu.idleAway = away;
    m_menu.idleInvisible = invisible;
}

void Settings::toggleOnTop(bool maximised) {
    // The rearm request comes before the flip, and only when the window is not maximised.
    if (!maximised)
        Q_EMIT edgeWatchRearmRequested();
    m_menu.onTop = !m_menu.onTop;
    store(OnTopKey, m_menu.onTop ? On : Off);
}

void Settings::toggleHotKey(bool maximised) {
    if (!maximised)
        Q_EMIT edgeWatchRearmRequested();
    m_menu.hotKey = !m_menu.hotKey;
    store(HotKeyKey, m_menu.hotKey ? On : Off);
}

void Settings::toggleVisitorAlert(bool maximised) {
    if (!maximised)
        Q_EMIT edgeWatchRearmRequested();
    m_menu.visitorAlert = !m_menu.visitorAlert;
    store(VisitorAlertKey, m_menu.visitorAlert ? On : Off);
}

void Settings::toggleEdgeHide() {
    m_menu.edgeHide = !m_menu.edgeHide;
    store(EdgeHideKey, m_menu.edgeHide ? On : Off);
    // edgeHideTurnedOff follows changed(EdgeHideKey), so listeners already see the new state.
    if (!m_menu.edgeHide)
        Q_EMIT edgeHideTurnedOff();
}

void Settings::chooseIdleNone() {
    // Turning the idle choice off needs no console, unlike the two choices below.
    save(IdleKey, On);
    Q_EMIT idleWatchStopRequested();
    checkIdle(true, false, false);
    Q_EMIT autoAwayChoiceChanged(AutoAwayChoice::None);
    Q_EMIT changed(IdleKey);
}

void Settings::chooseIdleAway() {
    if (!requireConsole())
        return;
    Q_EMIT autoAwayChoiceChanged(AutoAwayChoice::Away);
    Q_EMIT idleWatchStartRequested(IdleCheckMs);
    // save rather than store holds back changed(IdleKey) until checkIdle has run, so listeners
    // read the final check states.
    save(IdleKey, Off);
    checkIdle(false, true, false);
    Q_EMIT changed(IdleKey);
}

void Settings::chooseIdleInvisible() {
    if (!requireConsole())
        return;
    Q_EMIT autoAwayChoiceChanged(AutoAwayChoice::Invisible);
    Q_EMIT idleWatchStartRequested(IdleCheckMs);
    checkIdle(false, false, true);
    save(IdleKey, QStringLiteral("2"));
    Q_EMIT changed(IdleKey);
}

void Settings::chooseDefaultSize() {
    if (!requireConsole())
        return;
    m_menu.defaultSize = true;
    m_menu.fullScreen = false;
    // The size is computed after the key is written, and the signal carries the current mode's
    // size.
    store(WindowSizeKey, On);
    applyModeSize();
    Q_EMIT defaultSizeRequested(consoleSize());
}

void Settings::chooseFullScreen() {
    if (!requireConsole())
        return;
    m_menu.defaultSize = false;
    m_menu.fullScreen = true;
    store(WindowSizeKey, QStringLiteral("3"));
    // No size is computed here; the window fills the screen itself.
    Q_EMIT fullScreenRequested();
}

void Settings::chooseConcise() {
    m_menu.concise = true;
    m_menu.workbench = false;
    // m_modeNo is left as it is; only the menu and "ms" change, and applyMode reads any value but
    // "2" back as concise.
    store(ModeKey, On);
}

void Settings::chooseWorkbench() {
    m_menu.workbench = true;
    m_menu.concise = false;
    store(ModeKey, QStringLiteral("2"));
}

// m_menu.autoStart is not flipped here; it follows through showAutoStart.
void Settings::toggleAutoStart() {
    // The login window's box handler writes the registry value and kjqd.
    Q_EMIT autoStartFlipRequested();
}

} // namespace movari
