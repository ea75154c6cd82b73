#pragma once

#include "system/TrayIconModel.h"
#include "system/view/TrayArtwork.h"
#include "system/view/TrayHostWatch.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

namespace movari {

// The icon in the notification area. It shows what the TrayIconModel holds
// (picture, tooltip, balloons) and turns the agent's actions on it into signals:
//
//  leftClicked()      a left click: bring the console window forward
//  rightClicked()     every right click, before the menu is considered
//  menuOpening()      the menu is about to open (only once the console is ready)
//  menuClosed()       the menu closed
//  pointerEntered()   the pointer came to rest on the icon
//  hostReturned()     a tray host took over again and the icon was docked anew
//
// On an XEmbed tray the icon pops the menu up itself (handleRightClick). When
// Qt's icon is a StatusNotifierItem (a panel on the session bus), the menu is
// handed to Qt once the console is ready, which exports it over DBusMenu: the
// panel shows it as its own menu, and its opening brings rightClicked() and
// menuOpening() as a right click does. Qt cannot take an exported menu back;
// the console does not stop being ready, so it need not.
//
// Balloon clicks and time-outs go to TrayIconModel::endBalloon, whose
// balloonEnded() signal carries them on.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // How often the pointer position is compared with the icon's place.
    static constexpr int PointerCheckMs = 250;

    TrayIcon(TrayIconModel& model, QMenu* menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon into the notification area (again after remove()).
    void show();
    // Takes the icon out before the process ends; it stays out until show().
    void remove();
    bool isShown() const { return m_icon.isVisible(); }

    // The right-click sequence: rightClicked(), then, once the console is ready,
    // menuOpening() and the menu at pos.
    void handleRightClick(const QPoint& pos);
    bool menuOpen() const { return m_menuOpen; }
    // The menu is the panel's own, exported over DBusMenu.
    bool menuExported() const { return m_menuExported; }

    QSystemTrayIcon& systemIcon() { return m_icon; }
    QTimer& balloonTimer() { return m_balloonTimer; }
    TrayHostWatch& hostWatch() { return m_hostWatch; }

Q_SIGNALS:
    void leftClicked();
    void rightClicked();
    void menuOpening();
    void menuClosed();
    void pointerEntered();
    void hostReturned();

private Q_SLOTS:
    // Hands the menu to Qt for the panel once the console is ready on a StatusNotifierItem tray.
    void exportMenuIfDue();

private:
    void applyModel();
    void showBalloon(const TrayBalloon& balloon);
    void activate(QSystemTrayIcon::ActivationReason reason);
    void checkPointer();
    void dockAgain();
    // rightClicked(), then menuOpening() when the menu may open; returns whether it may.
    bool announceMenu();
    void panelMenuOpening();

    TrayIconModel& m_model;
    QPointer<QMenu> m_menu;
    TrayArtwork m_artwork;
    QSystemTrayIcon m_icon;
    QTimer m_balloonTimer;
    QTimer m_pointerTimer;
    TrayHostWatch m_hostWatch;
    bool m_removed = true;
    bool m_menuOpen = false;
    bool m_menuExported = false;
    bool m_poppingUp = false;     // inside our own popup: its aboutToShow is not the panel's
    bool m_watchingHosts = false; // listening for hosts that register with the watcher
    bool m_pointerInside = false;
};

} // namespace movari
