/*
 * Follows the network state from two sources: reports from the console page through report, and
 * the desktop's status text read through checkNow. setStatus writes the shared network state and
 * emits failedChanged only when failed() changes. m_lossReported links the two sources: after a
 * loss report, checkNow stays false until the desktop answers or a working report arrives.
 */
#include "system/Connectivity.h"

#include "core/SharedState.h"
#include "system/IdleWatch.h"
#include "system/Presence.h"
#include "system/SystemLog.h"

namespace movari {

Connectivity::Connectivity(SharedState& shared, Presence& presence, IdleWatch& idleWatch,
                           std::function<QString()> statusText, QObject* parent)
    : QObject(parent), m_shared(shared), m_presence(presence), m_idleWatch(idleWatch),
      m_statusText(std::move(statusText)) {}

void Connectivity::setStatus(Status status) {
    const bool wasFailed = failed();
    m_status = status;
    // Only failure is shared; every other status is written as Unknown.
    m_shared.network = failed() ? NetworkState::Failed : NetworkState::Unknown;
    if (wasFailed != failed())
        Q_EMIT failedChanged(failed());
}

void Connectivity::report(const QString& state) {
    if (state == ReportWorking) {
        // A working report with no earlier loss report does nothing, so repeated reports raise no
        // balloon.
        if (!m_lossReported)
            return;
        qCInfo(lcSystem) << "the console reports the network back";
        setStatus(Status::Working);
        m_presence.refreshTray();
        Q_EMIT balloonRequested(BalloonTitle, RecoveredText, BalloonIcon::Information, BalloonMs);
        m_lossReported = false;
        m_idleWatch.resume();
    } else if (state == ReportLost) {
        qCWarning(lcSystem) << "the console reports the network lost";
        setStatus(Status::Failed);
        m_lossReported = true;
        Q_EMIT balloonRequested(BalloonTitle, LostText, BalloonIcon::Error, BalloonMs);
        // The idle watch is stopped while the network is lost and resumed by the next working
        // report.
        m_idleWatch.stop();
    } else {
        qCInfo(lcSystem) << "unknown network report" << state << "ignored";
    }
}

bool Connectivity::checkNow() {
    QString text = m_statusText ? m_statusText() : QString();
    // Spaces and line ends are removed, so "2\r\n" counts as "2". A missing callback gives empty
    // text, which takes the undecided path below.
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (text == QLatin1String("2")) {
        setStatus(Status::Reachable);
        return true;
    }
    if (text == QLatin1String("1")) {
        setStatus(Status::Failed);
        return false;
    }
    // The desktop does not say: the network counts as working, as before the
    // first report, unless the page has reported it lost.
    if (!m_noCheckLogged)
        qCInfo(lcSystem) << "the desktop does not tell the network state; the page's reports decide";
    m_noCheckLogged = true;
    if (m_lossReported)
        return false;
    setStatus(Status::Working);
    return true;
}

} // namespace movari
