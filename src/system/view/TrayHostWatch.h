#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

namespace movari {

// Notices when a tray host takes over the notification area: the first one,
// or a new one after the old one went away (a restarted panel). On X11 the
// host owns the manager selection "_NET_SYSTEM_TRAY_S<screen>" and announces
// itself with a MANAGER message, so even a host that is gone and back between
// two checks is seen; elsewhere
// the watch follows QSystemTrayIcon::isSystemTrayAvailable().
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckMs = 1000;

    explicit TrayHostWatch(QObject* parent = nullptr);
    ~TrayHostWatch() override;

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
    void hostAnnounced();

    QTimer m_timer;
    std::shared_ptr<void> m_announcements; // the X11 event filter, when there is one
    quint64 m_host = 0;
};

} // namespace movari
