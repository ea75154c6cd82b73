#include "system/desk/HotKeyDesk.h"

#include "alerts/desk/AlertDesk.h"
#include "core/Settings.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QGuiApplication>

namespace movari {

namespace {

std::unique_ptr<GlobalShortcut> desktopShortcut() {
    if (X11GlobalShortcut::available())
        return std::make_unique<X11GlobalShortcut>();
    return std::make_unique<NoGlobalShortcut>();
}

} // namespace

HotKeyDesk::HotKeyDesk(Parts parts, std::unique_ptr<GlobalShortcut> shortcut, QObject* parent)
    : QObject(parent), m_parts(parts), m_shortcut(shortcut ? std::move(shortcut) : desktopShortcut()),
      m_hotKey(
          *m_shortcut, m_parts.shared, [this] { return m_parts.settings.menu().hotKey; }, *this) {}

HotKeyDesk::~HotKeyDesk() = default;

void HotKeyDesk::chooseFromPage(int key) {
    m_parts.menuState.setHotKeyNumber(QString::number(key));
    const bool held = m_hotKey.choose(key);
    // On a desktop (not offscreen) where the key cannot be held, the caption
    // says so, and once a balloon tells how to bind it instead: a second start
    // of the client brings its window forward.
    if (!held && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_parts.menuState.setHotKeyUnavailable(true);
        if (!std::exchange(m_warned, true)) {
            TrayBalloon balloon;
            balloon.title = QStringLiteral("MOVARI");
            balloon.text = QStringLiteral("热键F%1无法使用。可在桌面的快捷键设置中把按键绑定到命令 movari，"
                                          "按下即打开主窗体。")
                               .arg(key);
            balloon.icon = BalloonIcon::Warning;
            balloon.timeoutMs = 10000;
            m_parts.tray.showBalloon(balloon);
        }
    }
    Q_EMIT menuCaptionChanged();
}

bool HotKeyDesk::windowVisible() {
    return m_parts.window.isVisible();
}

bool HotKeyDesk::hiddenWhileMaximised() {
    return m_parts.windowRules.maximisedMark();
}

void HotKeyDesk::showWindowMaximised() {
    m_parts.windowRules.showMaximisedFromHotKey();
}

void HotKeyDesk::showWindow() {
    m_parts.windowRules.showFromHotKey();
}

void HotKeyDesk::hideWindow() {
    m_parts.windowRules.hideFromHotKey();
}

void HotKeyDesk::clearAlertMark() {
    // The agent brings the console up: its pending alerts count as seen.
    m_parts.alerts.center().clearUnread();
}

void HotKeyDesk::showNetworkFailure() {
    m_parts.tray.setIcon(TrayPicture::NetworkFailure, TrayIconModel::NetworkFailureTip);
}

void HotKeyDesk::quietAlerts() {
    m_parts.windowRules.quietAlertsAfterHotKey();
    m_parts.alerts.silenceConsole();
}

} // namespace movari
