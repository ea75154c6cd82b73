#pragma once

// Which proxy the client's own connections use: its HTTP requests, the
// browser engine and socket uploads. In order:
// - loopback addresses (127.0.0.0/8, ::1, "localhost" and "*.localhost") are always direct;
// - the "Proxy" key of service.ini, when set: "direct" for no proxy, or a
//   proxy address "http://host:port" for every other host;
// - else the environment: http_proxy / https_proxy (either case; all_proxy as
//   a fallback) and no_proxy (host names, ".domain" or "domain" for the domain
//   and its sub-domains, IP addresses, "*" for all);
// - else the desktop's settings as Qt reads them.

#include <QNetworkProxy>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace movari {

struct ProxyRules {
    QUrl http;          // proxy for http:// addresses; empty: none
    QUrl https;         // proxy for https:// addresses; empty: none
    QStringList bypass; // no_proxy entries, lower case, without a leading "."
    bool direct = false;  // "Proxy=direct": no proxy at all
    bool explicitly = false; // set by the key or the environment (else the desktop decides)

    // configured: the "Proxy" key of service.ini ("" when absent).
    static ProxyRules resolve(const QString& configured, const QProcessEnvironment& env);

    static bool isLoopback(const QString& host);
    // True when the host is reached without a proxy (loopback, "direct", no_proxy).
    bool bypasses(const QString& host) const;
    // The proxy for an address (NoProxy when direct; DefaultProxy when the desktop decides).
    QNetworkProxy proxyFor(const QUrl& url) const;
    // Chromium switches for the browser engine ("" when the desktop decides).
    QString chromiumSwitches() const;
};

namespace NetworkProxy {

// Makes the rules the application's: Qt Network requests (every HttpClient,
// QNetworkAccessManager) and QTcpSocket connections through proxyFor(), and
// the browser engine through QTWEBENGINE_CHROMIUM_FLAGS. The engine reads its
// flags once, when the first browser is created, so call this before that.
void install(const ProxyRules& rules);

// The proxy for a connection to url under the installed rules: give it to
// QTcpSocket::setProxy before connecting (an HTTP proxy tunnels the socket with
// CONNECT). For a plain host and port use QUrl("http://host:port").
QNetworkProxy forUrl(const QUrl& url);

} // namespace NetworkProxy
} // namespace movari
