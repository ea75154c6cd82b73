/*
 * Reduces each address to lower-case scheme, lower-case host and an explicit port. Addresses that
 * differ only in case, path, query or an omitted default port therefore give the same origin and
 * match each other.
 */
#include "TrustedOrigins.h"

namespace movari {

TrustedOrigins TrustedOrigins::fromConfig(const ServiceConfig& config) {
    TrustedOrigins origins;
    origins.add(QUrl(config.loginServer));
    origins.add(QUrl(config.webSite));
    // The picture server address holds "{n}" for the server number; only its origin counts.
    origins.add(QUrl(config.pictureServerFor(QStringLiteral("1"))));
    return origins;
}

QString TrustedOrigins::originOf(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    int defaultPort = -1;
    if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else if (scheme == QLatin1String("https"))
        defaultPort = 443;
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(defaultPort));
}

void TrustedOrigins::add(const QUrl& url) {
    const QString origin = originOf(url);
    if (!origin.isEmpty())
        m_origins.insert(origin);
}

bool TrustedOrigins::contains(const QUrl& url) const {
    const QString origin = originOf(url);
    return !origin.isEmpty() && m_origins.contains(origin);
}

} // namespace movari
