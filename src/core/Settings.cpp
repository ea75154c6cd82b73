#include "Settings.h"

#include <cmath>

namespace movari {

namespace {
constexpr int IdleCheckMs = 4000;
const QString On = QStringLiteral("1");
const QString Off = QStringLiteral("0");
} // namespace

Settings::Settings(SettingsFile file, SettingsHost& host, ScaleClass scale, std::function<bool()> consoleOpen)
    : m_file(std::move(file)), m_host(host), m_scale(scale), m_consoleOpen(std::move(consoleOpen)) {}

void Settings::apply() {
    // One read of the file for all keys.
    const QString line = m_file.joinedText();
    const auto value = [&line](const char* key) { return SettingsFile::valueIn(line, QString::fromLatin1(key)); };

    if (value("OnTop") == On) {
        m_menu.onTop = true;
        m_host.setMainWindowTopmost(true);
    } else {
        m_menu.onTop = false;
        m_host.setMainWindowTopmost(false);
        m_host.makeAlertWindowsTopmost();
    }
    m_menu.visitorAlert = value("ShowMessage") == On;
    m_menu.hotKey = value("HOOKS") == On;

    const QString autoys = value("autoys");
    if (autoys == On) {
        m_host.stopIdleTimer();
        checkIdle(true, false, false);
    } else if (autoys == Off) {
        m_menu.idleAway = true;
    } else if (autoys == QLatin1String("2")) {
        m_menu.idleInvisible = true;
    }

    const QString ckdx = value("ckdx");
    if (ckdx == On) {
        m_menu.defaultSize = true;
        applyModeSize();
    } else if (ckdx == QLatin1String("3")) {
        m_menu.fullScreen = true;
        const QSize full = fullScreenSize();
        consoleWidth = full.width();
        consoleHeight = full.height();
    }
}

void Settings::restoreDefaults() {
    m_file.writeDefaultLine();

    m_menu.onTop = false;
    m_host.setMainWindowTopmost(false);
    m_menu.visitorAlert = true;
    m_menu.hotKey = true;
    m_menu.edgeHide = false;
    m_host.setMinimiseBox(true);
    m_host.stopEdgeTimers();
    m_host.setTaskbarButton(true);

    m_host.revealIfHiddenAtEdge();

    m_menu.autoStart = false;
    m_menu.autoLogin = false;
    checkIdle(true, false, false);
    m_host.setAutoAwayChoice(AutoAwayChoice::None);
    m_host.setLoginAutoLoginBox(false);
    m_host.setLoginAutoStartBox(false);
    m_menu.defaultSize = true;
    m_menu.fullScreen = false;

    // Restore-defaults uses the standard sizes whatever the display class.
    if (m_menu.concise) {
        consoleWidth = 10610;
        consoleHeight = 8820;
    } else {
        consoleWidth = 14400;
        consoleHeight = 9820;
    }
}

void Settings::confirmRestoreDefaults(bool confirmed) {
    if (confirmed)
        restoreDefaults();
}

void Settings::applyAutoHideAtStart() {
    if (m_file.value(QStringLiteral("AutoHide")) != On)
        return;
    m_menu.edgeHide = true;
    m_host.startEdgeWatch();
    m_host.setMinimiseBox(false);
    m_host.setTaskbarButton(false);
}

void Settings::applyModeSize() {
    const bool standard = m_scale == ScaleClass::Standard;
    if (modeNo == 1) {
        consoleWidth = standard ? 10610 : 8580;
        consoleHeight = standard ? 8820 : 6880;
    } else if (modeNo == 2) {
        consoleWidth = standard ? 14400 : 11000;
        consoleHeight = standard ? 9820 : 7880;
    }
}

QSize Settings::fullScreenSize() const {
    const QSize screen = m_host.screenSizeTwips();
    return {int(std::lround(screen.width() - 800.0)), int(std::lround(screen.height() - 800.0))};
}

bool Settings::requireConsole() {
    if (m_consoleOpen && m_consoleOpen())
        return true;
    m_host.showTimedMessage(RefusalText, RefusalCaption, RefusalMs);
    return false;
}

void Settings::checkIdle(bool none, bool away, bool invisible) {
    m_menu.idleNone = none;
    m_menu.idleAway = away;
    m_menu.idleInvisible = invisible;
}

void Settings::toggleOnTop(bool maximised) {
    if (!maximised)
        m_host.rearmEdgeWatch();
    m_menu.onTop = !m_menu.onTop;
    if (m_menu.onTop) {
        m_file.setValue(QStringLiteral("OnTop"), On);
        m_host.setMainWindowTopmost(true);
    } else {
        m_file.setValue(QStringLiteral("OnTop"), Off);
        m_host.setMainWindowTopmost(false);
        m_host.makeAlertWindowsTopmost();
    }
}

void Settings::toggleHotKey(bool maximised) {
    if (!maximised)
        m_host.rearmEdgeWatch();
    m_menu.hotKey = !m_menu.hotKey;
    m_file.setValue(QStringLiteral("HOOKS"), m_menu.hotKey ? On : Off);
}

void Settings::toggleVisitorAlert(bool maximised) {
    if (!maximised)
        m_host.rearmEdgeWatch();
    m_menu.visitorAlert = !m_menu.visitorAlert;
    m_file.setValue(QStringLiteral("ShowMessage"), m_menu.visitorAlert ? On : Off);
}

void Settings::toggleEdgeHide() {
    m_menu.edgeHide = !m_menu.edgeHide;
    if (m_menu.edgeHide) {
        m_file.setValue(QStringLiteral("AutoHide"), On);
        m_host.startEdgeWatch();
        m_host.setMinimiseBox(false);
        m_host.setTaskbarButton(false);
    } else {
        m_file.setValue(QStringLiteral("AutoHide"), Off);
        m_host.setMinimiseBox(true);
        m_host.setTaskbarButton(true);
        m_host.stopEdgeTimers();
        m_host.rememberMaximised();
        m_host.revealIfHiddenAtEdge();
    }
}

void Settings::chooseIdleNone() {
    m_file.setValue(QStringLiteral("autoys"), On);
    m_host.stopIdleTimer();
    checkIdle(true, false, false);
    m_host.setAutoAwayChoice(AutoAwayChoice::None);
}

void Settings::chooseIdleAway() {
    if (!requireConsole())
        return;
    m_host.setAutoAwayChoice(AutoAwayChoice::Away);
    m_host.startIdleTimer(IdleCheckMs);
    m_file.setValue(QStringLiteral("autoys"), Off);
    checkIdle(false, true, false);
}

void Settings::chooseIdleInvisible() {
    if (!requireConsole())
        return;
    m_host.setAutoAwayChoice(AutoAwayChoice::Invisible);
    m_host.startIdleTimer(IdleCheckMs);
    checkIdle(false, false, true);
    m_file.setValue(QStringLiteral("autoys"), QStringLiteral("2"));
}

void Settings::chooseDefaultSize() {
    if (!requireConsole())
        return;
    m_menu.defaultSize = true;
    m_menu.fullScreen = false;
    m_file.setValue(QStringLiteral("ckdx"), On);
    applyModeSize();
    m_host.showDefaultSize(consoleSize());
}

void Settings::chooseFullScreen() {
    if (!requireConsole())
        return;
    m_menu.defaultSize = false;
    m_menu.fullScreen = true;
    m_file.setValue(QStringLiteral("ckdx"), QStringLiteral("3"));
    m_host.showFullScreen();
}

void Settings::chooseConcise() {
    m_menu.concise = true;
    m_file.setValue(QStringLiteral("ms"), On);
    m_menu.workbench = false;
    m_host.showModeIcons(1);
}

void Settings::chooseWorkbench() {
    m_file.setValue(QStringLiteral("ms"), QStringLiteral("2"));
    m_menu.workbench = true;
    m_menu.concise = false;
    m_host.showModeIcons(2);
}

void Settings::toggleAutoStart() {
    // The login window's box handler writes the registry value and kjqd.
    m_host.flipLoginAutoStartBox();
}

} // namespace movari
