#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace movari {

class IdleWatch;
class Presence;
struct SharedState;

// The network state as the console page reports it ("pandingwangluo"): the
// agent hears of a loss and of the recovery in a tray balloon, and the idle
// watch pauses while the network is down. The state the other areas consult
// is SharedState::network (Failed while down).
class Connectivity final : public QObject {
    Q_OBJECT
public:
    // What the client knows of the network.
    enum class Status {
        Unknown,   // nothing reported since start-up; the client acts as if it works
        Working,   // recovered after a loss, or the client's own check found no fault
        Failed,    // the page reported a loss
        Reachable, // the client's own check answered "2"
    };
    Q_ENUM(Status)

    enum class BalloonIcon { Information, Error };
    Q_ENUM(BalloonIcon)

    // Page reports.
    static inline const QString ReportWorking = QStringLiteral("1");
    static inline const QString ReportLost = QStringLiteral("0");

    static inline const QString BalloonTitle = QStringLiteral("MOVARI");
    static inline const QString RecoveredText = QStringLiteral("当前网络连接正常!");
    static inline const QString LostText = QStringLiteral("当前尚未连接网络,请查看修复!");
    static constexpr int BalloonMs = 5000;

    // statusText answers the client's own network check ("2" reachable, "1"
    // down, anything else unknown); without it the state is always unknown.
    Connectivity(SharedState& shared, Presence& presence, IdleWatch& idleWatch,
                 std::function<QString()> statusText = {}, QObject* parent = nullptr);

    // The page's report: "1" working, "0" lost.
    void report(const QString& state);
    // The client's own check ("GetNet"): true when the status text says "2",
    // false when it says "1"; when the state is unknown, true unless the page
    // has reported the network lost.
    bool checkNow();

    Status status() const { return m_status; }
    bool failed() const { return m_status == Status::Failed; }

Q_SIGNALS:
    void balloonRequested(const QString& title, const QString& text, movari::Connectivity::BalloonIcon icon,
                          int timeoutMs);
    // The network was marked failed or no longer failed: the tray shows or
    // leaves the network-failure picture.
    void failedChanged(bool failed);

private:
    void setStatus(Status status);

    SharedState& m_shared;
    Presence& m_presence;
    IdleWatch& m_idleWatch;
    std::function<QString()> m_statusText;
    Status m_status = Status::Unknown;
    // Set by a loss report, cleared by the next working report: only that one counts as recovery.
    bool m_lossReported = false;
    bool m_noCheckLogged = false;
};

} // namespace movari
