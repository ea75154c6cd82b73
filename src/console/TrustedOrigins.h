#pragma once

// The origins (scheme, host, port) whose pages may call the client object: the
// configured service hosts and every console address the client was sent to.

#include "core/ServiceConfig.h"

#include <QSet>
#include <QString>
#include <QUrl>

namespace movari {

class TrustedOrigins {
public:
    TrustedOrigins() = default;
    // The login server, web site and picture server of the configuration.
    static TrustedOrigins fromConfig(const ServiceConfig& config);

    // Adds the origin of an address; addresses without a host are ignored.
    void add(const QUrl& url);
    bool contains(const QUrl& url) const;

    // "http://host:port" with the scheme's default port filled in; "" without a host.
    static QString originOf(const QUrl& url);

private:
    QSet<QString> m_origins;
};

} // namespace movari
