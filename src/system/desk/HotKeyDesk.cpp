#include "system/desk/HotKeyDesk.h"

#include "alerts/desk/AlertDesk.h"
#include "core/Settings.h"
#include "platform/portal/PortalGlobalShortcut.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QGuiApplication>

namespace movari {

namespace {

// The desktop's own key binding where a Wayland session offers one (the
// GlobalShortcuts portal), else the X server's grab (on XWayland it sees keys
// only while an X window has the focus), else none.
std::unique_ptr<GlobalShortcut> desktopShortcut() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && PortalGlobalShortcut::available())
        return std::make_unique<PortalGlobalShortcut>();
    if (X11GlobalShortcut::available())
        return std::make_unique<X11GlobalShortcut>();
    return std::make_unique<NoGlobalShortcut>();
}

} // namespace

HotKeyDesk::HotKeyDesk(Parts parts, std::unique_ptr<GlobalShortcut> shortcut, QObject* parent)
    : QObject(parent), m_parts(parts), m_shortcut(shortcut ? std::move(shortcut) : desktopShortcut()),
      m_hotKey(
          *m_shortcut, m_parts.shared, [this] { return m_parts.settings.menu().hotKey; }, *this) {
    // A desktop that answers the grab later may refuse it, or take the key back.
    m_shortcut->setLostHandler([this] {
        keyUnavailable(m_pageKey);
        Q_EMIT menuCaptionChanged();
    });
}

HotKeyDesk::~HotKeyDesk() = default;

void HotKeyDesk::chooseFromPage(int key) {
    m_pageKey = key;
    m_parts.menuState.setHotKeyNumber(QString::number(key));
    m_parts.menuState.setHotKeyUnavailable(false);
    if (!m_hotKey.choose(key))
        keyUnavailable(key);
    Q_EMIT menuCaptionChanged();
}

void HotKeyDesk::keyUnavailable(int key) {
    // On a desktop (not offscreen) where the key cannot be held, the caption
    // says so, and once a balloon tells how to bind it instead: a second start
    // of the client brings its window forward.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_parts.menuState.setHotKeyUnavailable(true);
    if (std::exchange(m_warned, true))
        return;
    TrayBalloon balloon;
    balloon.title = QStringLiteral("MOVARI");
    balloon.text = QStringLiteral("热键F%1无法使用。可在桌面的快捷键设置中把按键绑定到命令 movari，"
                                  "按下即打开主窗体。")
                       .arg(key);
    balloon.icon = BalloonIcon::Warning;
    balloon.timeoutMs = 10000;
    m_parts.tray.showBalloon(balloon);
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
