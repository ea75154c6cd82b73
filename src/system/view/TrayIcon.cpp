#include "TrayIcon.h"

#include "system/SystemLog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>

namespace movari {

namespace {

QSystemTrayIcon::MessageIcon messageIcon(BalloonIcon icon) {
    switch (icon) {
    case BalloonIcon::None:
        return QSystemTrayIcon::NoIcon;
    case BalloonIcon::Information:
        return QSystemTrayIcon::Information;
    case BalloonIcon::Warning:
        return QSystemTrayIcon::Warning;
    case BalloonIcon::Error:
        return QSystemTrayIcon::Critical;
    }
    return QSystemTrayIcon::NoIcon;
}

// Tooltips keep CR LF line ends; tooltips on screen break at "\n".
QString displayed(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A panel that has not answered by then is taken as none.
constexpr int WatcherReplyMs = 2000;

QVariant watcherProperty(const QDBusConnection& bus, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << WatcherService << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, WatcherReplyMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// Whether Qt's icon is a StatusNotifierItem that a panel lists. Qt makes one
// when the session bus has a watcher with a registered host (the first check),
// but asks only once, at the process's first tray icon, and keeps its choice:
// an icon made before the panel came stays an XEmbed one, and handing that one
// the menu would make Qt pop it up by itself on every right click. So one of
// the items registered with the watcher must also belong to this process.
bool statusNotifierItemShown() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!watcherProperty(bus, QStringLiteral("IsStatusNotifierHostRegistered")).toBool())
        return false;
    // Items are listed as "<bus name><object path>" or as the bus name alone.
    const QStringList items = watcherProperty(bus, QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    const uint pid = uint(QCoreApplication::applicationPid());
    return std::any_of(items.cbegin(), items.cend(), [&](const QString& item) {
        const QDBusReply<uint> owner = bus.interface()->servicePid(item.section(QLatin1Char('/'), 0, 0));
        return owner.isValid() && owner.value() == pid;
    });
}

} // namespace

TrayIcon::TrayIcon(TrayIconModel& model, QMenu* menu, QObject* parent) : QObject(parent), m_model(model), m_menu(menu) {
    m_icon.setObjectName(QStringLiteral("trayIcon"));
    applyModel();
    connect(&m_model, &TrayIconModel::changed, this, &TrayIcon::applyModel);
    connect(&m_model, &TrayIconModel::balloonRequested, this, &TrayIcon::showBalloon);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (!m_balloonTimer.isActive())
            return; // a click on the icon while no balloon of ours is up
        m_balloonTimer.stop();
        m_model.endBalloon(BalloonEnd::Clicked);
    });

    // The desktop shows the balloon for its own time; ours ends it on the model's side.
    m_balloonTimer.setSingleShot(true);
    connect(&m_balloonTimer, &QTimer::timeout, this, [this] { m_model.endBalloon(BalloonEnd::TimedOut); });

    m_pointerTimer.setInterval(PointerCheckMs);
    connect(&m_pointerTimer, &QTimer::timeout, this, &TrayIcon::checkPointer);

    connect(&m_hostWatch, &TrayHostWatch::hostAppeared, this, &TrayIcon::dockAgain);
    connect(&m_model, &TrayIconModel::consoleReadyChanged, this, &TrayIcon::exportMenuIfDue);

    if (m_menu) {
        connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::panelMenuOpening);
        connect(m_menu, &QMenu::aboutToHide, this, [this] {
            m_menuOpen = false;
            Q_EMIT menuClosed();
        });
    }
}

TrayIcon::~TrayIcon() {
    m_icon.hide();
}

void TrayIcon::show() {
    m_removed = false;
    m_icon.show();
    m_pointerTimer.start();
    m_hostWatch.start();
    exportMenuIfDue();
}

void TrayIcon::remove() {
    m_removed = true;
    m_balloonTimer.stop();
    m_pointerTimer.stop();
    m_hostWatch.stop();
    m_icon.hide();
}

void TrayIcon::applyModel() {
    m_icon.setIcon(m_artwork.icon(m_model.picture()));
    m_icon.setToolTip(displayed(m_model.toolTip()));
}

void TrayIcon::showBalloon(const TrayBalloon& balloon) {
    if (m_removed)
        show();
    m_icon.showMessage(balloon.title, balloon.text, messageIcon(balloon.icon), balloon.timeoutMs);
    m_balloonTimer.start(balloon.timeoutMs);
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT leftClicked();
        break;
    case QSystemTrayIcon::Context:
        handleRightClick(QCursor::pos());
        break;
    default:
        break;
    }
}

void TrayIcon::handleRightClick(const QPoint& pos) {
    if (!announceMenu())
        return;
    const QScopedValueRollback popping(m_poppingUp, true);
    m_menu->popup(pos);
}

bool TrayIcon::announceMenu() {
    Q_EMIT rightClicked();
    // Before the console is ready the menu's entries have nothing to act on.
    if (!m_model.consoleReady() || !m_menu)
        return false;
    Q_EMIT menuOpening();
    m_menuOpen = true;
    return true;
}

void TrayIcon::panelMenuOpening() {
    // The panel opened the exported menu (DBusMenu AboutToShow); our own popup announced itself already.
    if (m_menuExported && !m_poppingUp)
        announceMenu();
}

void TrayIcon::exportMenuIfDue() {
    if (m_menuExported || m_removed || !m_menu || !m_model.consoleReady())
        return;
    if (!m_watchingHosts) {
        // A panel whose host registers later (it started after us, or again) gets the menu then.
        m_watchingHosts = QDBusConnection::sessionBus().connect(WatcherService, WatcherPath, WatcherService,
                                                                QStringLiteral("StatusNotifierHostRegistered"), this,
                                                                SLOT(exportMenuIfDue()));
    }
    if (!statusNotifierItemShown())
        return;
    qCInfo(lcSystem) << "the tray menu goes to the panel over DBusMenu";
    m_icon.setContextMenu(m_menu);
    m_menuExported = true;
}

void TrayIcon::checkPointer() {
    const QRect place = m_icon.geometry();
    const bool inside = place.isValid() && place.contains(QCursor::pos());
    if (inside && !m_pointerInside)
        Q_EMIT pointerEntered();
    m_pointerInside = inside;
}

void TrayIcon::dockAgain() {
    if (m_removed)
        return;
    // A new host knows nothing of the icon: hiding and showing docks it there.
    qCInfo(lcSystem) << "docking the tray icon with the new tray host";
    m_icon.hide();
    m_icon.show();
    exportMenuIfDue();
    Q_EMIT hostReturned();
}

} // namespace movari
