#include "TrayIcon.h"

#include "system/SystemLog.h"

#include <QCursor>
#include <QMenu>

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

    if (m_menu) {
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
    Q_EMIT rightClicked();
    // Before the console is ready the menu's entries have nothing to act on.
    if (!m_model.consoleReady() || !m_menu)
        return;
    Q_EMIT menuOpening();
    m_menuOpen = true;
    m_menu->popup(pos);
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
    Q_EMIT hostReturned();
}

} // namespace movari
