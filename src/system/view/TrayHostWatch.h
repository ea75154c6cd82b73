#pragma once

#include <QObject>
#include <QTimer>

namespace movari {

// Notices when a tray host takes over the notification area: the first one,
// or a new one after the old one went away (a restarted panel). On X11 the
// host is the owner of the manager selection "_NET_SYSTEM_TRAY_S<screen>",
// so even a host that is gone and back between two checks is seen; elsewhere
// the watch follows QSystemTrayIcon::isSystemTrayAvailable().
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckMs = 1000;

    explicit TrayHostWatch(QObject* parent = nullptr);

    // An id of the current host; 0 when there is none.
    static quint64 currentHost();
    quint64 lastHost() const { return m_host; }

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    // One check now (the timer calls it every CheckMs).
    void check();

Q_SIGNALS:
    // A host took over after none or another one.
    void hostAppeared();
    // The host went away.
    void hostLost();

private:
    QTimer m_timer;
    quint64 m_host = 0;
};

} // namespace movari
