#include "DesktopNetworkState.h"

#include <QLoggingCategory>
#include <QNetworkInformation>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcNetworkState, "movari.platform.network")

bool loadBackend() {
    // NetworkManager knows whether the internet is reachable. Other back-ends
    // (glib's route watch) call a machine offline that has no default route,
    // as on a company network whose service needs none: not asked.
    const bool loaded = QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"));
    if (!loaded)
        qCInfo(lcNetworkState) << "the desktop offers no network state; the console's reports decide";
    else
        qCInfo(lcNetworkState).noquote() << "network state from" << QNetworkInformation::instance()->backendName();
    return loaded;
}

} // namespace

QString DesktopNetworkState::statusText() {
    if (!m_loaded)
        m_loaded = loadBackend();
    const QNetworkInformation* info = *m_loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return QString();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
        return QStringLiteral("2");
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("1");
    default:
        return QString();
    }
}

} // namespace movari
