/*
 * Builds the tray's context menu, in which each entry is a named QAction whose click calls one
 * TrayCommands method and then runs refresh(). refresh() reads the check marks and the changing
 * captions again from SettingsMenuModel and TrayMenuState, and it also runs on every aboutToShow
 * and once at the end of construction, so the menu always mirrors the models rather than Qt's own
 * toggling. The settings, state and commands are held by reference, so they must outlive the menu,
 * and entry() finds any action, submenus included, by its object name.
 */
#include "TrayMenu.h"

#include <QAction>

namespace movari {

// Every stored action pointer must be assigned before the final refresh() call, because refresh()
// dereferences each of them, m_alertModes included, without a null check.
TrayMenu::TrayMenu(const SettingsMenuModel& settings, const TrayMenuState& state, TrayCommands& commands,
                   QWidget* parent)
    : QMenu(parent), m_settings(settings), m_state(state), m_commands(commands) {
    setObjectName(QStringLiteral("trayMenu"));

    m_online =
        addEntry(this, QStringLiteral("presenceOnline"), QStringLiteral("我在线上"), true, &TrayCommands::online);
    m_away = addEntry(this, QStringLiteral("presenceAway"), QStringLiteral("离开状态"), true, &TrayCommands::away);
    m_invisible =
        addEntry(this, QStringLiteral("presenceInvisible"), QStringLiteral("隐身状态"), true, &TrayCommands::invisible);
    addSeparator();
    m_onTop = addEntry(this, QStringLiteral("onTop"), QStringLiteral("窗体始终置前端"), true, &TrayCommands::onTop);
    m_visitorAlert = addEntry(this, QStringLiteral("visitorAlert"), QStringLiteral("访客进入提醒"), true,
                              &TrayCommands::visitorAlert);
    m_edgeHide =
        addEntry(this, QStringLiteral("edgeHide"), QStringLiteral("靠边自动隐藏"), true, &TrayCommands::edgeHide);
    m_autoLogin =
        addEntry(this, QStringLiteral("autoLogin"), QStringLiteral("打开自动登录"), true, &TrayCommands::autoLogin);
    m_autoStart =
        addEntry(this, QStringLiteral("autoStart"), QStringLiteral("开机自动启动"), true, &TrayCommands::autoStart);

    // The submenu and its menuAction get object names too, so entry() can reach them; findChild
    // searches recursively, which also finds actions added to submenus.
    QMenu* idle = addMenu(QStringLiteral("不在电脑旁自动"));
    idle->setObjectName(QStringLiteral("idleMenu"));
    idle->menuAction()->setObjectName(QStringLiteral("idle"));
    m_idleNone =
        addEntry(idle, QStringLiteral("idleNone"), QStringLiteral("无任何操作"), true, &TrayCommands::idleNone);
    // The constant caption only stands until the first refresh(), which replaces it with
    // m_state.idleInvisibleCaption(); the same happens to idleAway, hotKey and openWindow.
    m_idleInvisible = addEntry(idle, QStringLiteral("idleInvisible"), TrayMenuState::IdleInvisibleCaption, true,
                               &TrayCommands::idleInvisible);
    m_idleAway =
        addEntry(idle, QStringLiteral("idleAway"), TrayMenuState::IdleAwayCaption, true, &TrayCommands::idleAway);
    idle->addSeparator();
    m_lockAway =
        addEntry(idle, QStringLiteral("lockAway"), QStringLiteral("锁屏时切换离开"), true, &TrayCommands::lockAway);

    QMenu* size = addMenu(QStringLiteral("默认窗口大小"));
    size->setObjectName(QStringLiteral("windowSizeMenu"));
    size->menuAction()->setObjectName(QStringLiteral("windowSize"));
    m_defaultSize =
        addEntry(size, QStringLiteral("defaultSize"), QStringLiteral("默认窗口"), true, &TrayCommands::defaultSize);
    m_fullScreen =
        addEntry(size, QStringLiteral("fullScreen"), QStringLiteral("自动全屏"), true, &TrayCommands::fullScreen);

    m_hotKey = addEntry(this, QStringLiteral("hotKey"), TrayMenuState::HotKeyCaption, true, &TrayCommands::hotKey);
    addSeparator();
    m_sound = addEntry(this, QStringLiteral("sound"), QStringLiteral("音效开关"), true, &TrayCommands::sound);
    m_desktopNotifications = addEntry(this, QStringLiteral("desktopNotifications"), QStringLiteral("系统通知提醒"),
                                      true, &TrayCommands::desktopNotifications);

    QMenu* modes = addMenu(QStringLiteral("当前来消息时"));
    modes->setObjectName(QStringLiteral("alertModeMenu"));
    modes->menuAction()->setObjectName(QStringLiteral("alertMode"));
    const QString modeNames[4] = {QStringLiteral("alertPopup"), QStringLiteral("alertTip"),
                                  QStringLiteral("alertFlash"), QStringLiteral("alertTipFlash")};
    const QString modeCaptions[4] = {QStringLiteral("弹窗"), QStringLiteral("提示"), QStringLiteral("闪动"),
                                     QStringLiteral("提闪")};
    // Modes are numbered from 1, so the third entry, "alertFlash" at i = 2, calls alertMode(3);
    // refresh() checks the entry whose number equals m_state.alertMode().
    for (int i = 0; i < 4; ++i) {
        m_alertModes[i] =
            addEntry(modes, modeNames[i], modeCaptions[i], true, [this, mode = i + 1] { m_commands.alertMode(mode); });
    }

    // Not checkable, so clicking it only runs the command and the refresh; its caption still
    // follows the state on each refresh.
    m_openWindow = addEntry(this, QStringLiteral("openWindow"), TrayMenuState::OpenWindowCaption, false,
                            &TrayCommands::openWindow);
    addEntry(this, QStringLiteral("feedback"), QStringLiteral("问题反馈"), false, &TrayCommands::feedback);
    addEntry(this, QStringLiteral("signOut"), QStringLiteral("退出登录"), false, &TrayCommands::signOut);
    addEntry(this, QStringLiteral("exit"), QStringLiteral("退出程序"), false, &TrayCommands::exit);

    connect(this, &QMenu::aboutToShow, this, &TrayMenu::refresh);
    refresh();
}

// Wraps the member pointer in a lambda that calls through m_commands at click time, so the
// override of the concrete TrayCommands object runs.
QAction* TrayMenu::addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool checkable,
                            void (TrayCommands::*command)()) {
    return addEntry(menu, objectName, caption, checkable, [this, command] { (m_commands.*command)(); });
}

QAction* TrayMenu::addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool checkable,
                            std::function<void()> handler) {
    // The action is created by and parented to the given menu, which may be a submenu rather than
    // this.
    QAction* action = menu->addAction(caption);
    action->setObjectName(objectName);
    action->setCheckable(checkable);
    // The connection uses this as its context, so it ends when the TrayMenu is destroyed; the
    // handler runs first, so the refresh shows the state after the command.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        handler();
        // Qt flips a checkable entry on click; the models decide what is checked.
        refresh();
    });
    return action;
}

QAction* TrayMenu::entry(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void TrayMenu::refresh() {
    // Presence is compared as a string: "1" checks online, "2" away, "0" invisible; any other
    // value leaves all three unchecked.
    m_online->setChecked(m_state.presence() == QLatin1String("1"));
    m_away->setChecked(m_state.presence() == QLatin1String("2"));
    m_invisible->setChecked(m_state.presence() == QLatin1String("0"));

    m_onTop->setChecked(m_settings.onTop);
    m_visitorAlert->setChecked(m_settings.visitorAlert);
    m_edgeHide->setChecked(m_settings.edgeHide);
    m_autoLogin->setChecked(m_state.autoLogin());
    m_autoStart->setChecked(m_settings.autoStart);
    m_idleNone->setChecked(m_settings.idleNone);
    m_idleInvisible->setChecked(m_settings.idleInvisible);
    m_idleAway->setChecked(m_settings.idleAway);
    m_lockAway->setChecked(m_state.awayWhenLocked());
    m_defaultSize->setChecked(m_settings.defaultSize);
    m_fullScreen->setChecked(m_settings.fullScreen);
    m_hotKey->setChecked(m_settings.hotKey);

    m_sound->setChecked(m_state.sound());
    m_desktopNotifications->setChecked(m_state.desktopNotifications());
    for (int i = 0; i < 4; ++i)
        m_alertModes[i]->setChecked(m_state.alertMode() == i + 1);

    // Captions are set on every refresh, so a changed key or leave time in the state appears the
    // next time the menu opens or after any click.
    m_idleInvisible->setText(m_state.idleInvisibleCaption());
    m_idleAway->setText(m_state.idleAwayCaption());
    m_hotKey->setText(m_state.hotKeyCaption());
    m_openWindow->setText(m_state.openWindowCaption());
}

} // namespace movari
