/*
 * Turns the Proxy key and the proxy environment variables into a ProxyRules value, then uses it to
 * answer proxy questions for each URL in Qt Network and to build Chromium command-line switches.
 * resolve checks, in order, the word "direct", the key as a proxy address, and then
 * http_proxy/https_proxy, with all_proxy filling either gap, plus the filtered no_proxy entries.
 * install gives a copy of the rules to a process-wide RulesFactory and rewrites
 * QTWEBENGINE_CHROMIUM_FLAGS; forUrl then asks that factory. When explicitly stays false, proxyFor
 * returns DefaultProxy and the factory defers to the system settings.
 */
#include "NetworkProxy.h"

#include "RemoteLog.h"

#include <QHostAddress>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QRegularExpression>

namespace movari {

namespace {

QUrl proxyAddress(QString text) {
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

// Returns the first named variable whose trimmed value is non-empty, so the lower-case name wins
// when both cases are set. Returns empty when none is set.
QString firstSet(const QProcessEnvironment& env, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString value = env.value(QString::fromLatin1(name)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// A scheme starting with "socks" becomes a SOCKS5 proxy and any other scheme becomes HTTP. A
// missing port becomes 1080 or 80 to match. The user name and password in the URL are passed on to
// the proxy.
QNetworkProxy toProxy(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QNetworkProxy::ProxyType type =
        scheme.startsWith(QLatin1String("socks")) ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy;
    return QNetworkProxy(type, url.host(), quint16(url.port(type == QNetworkProxy::Socks5Proxy ? 1080 : 80)),
                         url.userName(), url.password());
}

// Uses the same scheme mapping as toProxy, but a missing port always becomes 80, and the user name
// and password are left out of the string.
QString chromiumProxy(const QUrl& url) {
    const QString scheme = url.scheme().toLower().startsWith(QLatin1String("socks")) ? QStringLiteral("socks5")
                                                                                      : QStringLiteral("http");
    return scheme + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(url.port(80));
}

} // namespace

ProxyRules ProxyRules::resolve(const QString& configured, const QProcessEnvironment& env) {
    ProxyRules rules;
    const QString key = configured.trimmed();
    if (key.compare(QLatin1String("direct"), Qt::CaseInsensitive) == 0) {
        rules.direct = true;
        rules.explicitly = true;
        return rules;
    }
    // A key that parses as an address serves both schemes. The function returns before no_proxy is
    // read, so a configured proxy has no bypass entries apart from loopback.
    if (const QUrl proxy = proxyAddress(key); proxy.isValid()) {
        rules.http = rules.https = proxy;
        rules.explicitly = true;
        return rules;
    }
    if (!key.isEmpty())
        qCWarning(lcRemote).noquote() << "service.ini: Proxy" << key << "is not a proxy address; using the environment";
    const QString all = firstSet(env, {"all_proxy", "ALL_PROXY"});
    rules.http = proxyAddress(firstSet(env, {"http_proxy", "HTTP_PROXY"}));
    rules.https = proxyAddress(firstSet(env, {"https_proxy", "HTTPS_PROXY"}));
    if (rules.http.isEmpty())
        rules.http = proxyAddress(all);
    if (rules.https.isEmpty())
        rules.https = proxyAddress(all);
    for (QString entry : firstSet(env, {"no_proxy", "NO_PROXY"}).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        // Host names, addresses and "*" only: an entry is also handed to the browser engine's switches.
        static const QRegularExpression hostLike(QStringLiteral("^[a-z0-9.*:\\[\\]_-]+$"));
        if (!hostLike.match(entry).hasMatch()) {
            qCWarning(lcRemote).noquote() << "no_proxy: ignoring" << entry;
            continue;
        }
        // Repeatedly strips a leading "." or "*.", so ".example.org" and "*.example.org" both
        // store "example.org". An entry reduced to nothing is dropped, while a lone "*" is kept.
        while (entry.startsWith(QLatin1Char('.')) || entry.startsWith(QLatin1String("*.")))
            entry.remove(0, entry.startsWith(QLatin1Char('.')) ? 1 : 2);
        if (!entry.isEmpty())
            rules.bypass << entry;
    }
    // Only a found proxy address sets this. no_proxy alone leaves it false, so its entries still
    // bypass in proxyFor, but the desktop decides for every other host.
    rules.explicitly = !rules.http.isEmpty() || !rules.https.isEmpty();
    return rules;
}

// Brackets are stripped so that "[::1]" parses. "localhost" and names ending in ".localhost" match
// by text; other text matches only if it parses as a loopback IP address. No name is resolved.
bool ProxyRules::isLoopback(const QString& host) {
    QString h = host.toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

// Matching is a suffix on a dot boundary: "example.org" covers "example.org" and "a.example.org"
// but not "badexample.org". IP entries match only identical text.
bool ProxyRules::bypasses(const QString& host) const {
    if (direct || isLoopback(host))
        return true;
    const QString h = host.toLower();
    for (const QString& entry : bypass) {
        if (entry == QLatin1String("*") || h == entry || h.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

// Bypass is checked first, so loopback and no_proxy hosts stay direct even when the desktop
// decides. https URLs take the https proxy and every other scheme takes the http proxy; an empty
// choice is direct.
QNetworkProxy ProxyRules::proxyFor(const QUrl& url) const {
    if (bypasses(url.host()))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!explicitly)
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    const QUrl& proxy = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? https : http;
    return proxy.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : toProxy(proxy);
}

// Returns "" when the rules are not explicit, so the engine keeps its own defaults. A "*" bypass
// entry replaces the whole result with --no-proxy-server.
QString ProxyRules::chromiumSwitches() const {
    if (direct)
        return QStringLiteral("--no-proxy-server");
    if (!explicitly)
        return {};
    QStringList servers;
    if (!http.isEmpty())
        servers << QStringLiteral("http=") + chromiumProxy(http);
    if (!https.isEmpty())
        servers << QStringLiteral("https=") + chromiumProxy(https);
    // Chromium keeps loopback direct by itself; "*.localhost" is named as well.
    QStringList bypassList{QStringLiteral("<-loopback>"), QStringLiteral("localhost"), QStringLiteral("*.localhost")};
    for (const QString& entry : bypass) {
        if (entry == QLatin1String("*"))
            return QStringLiteral("--no-proxy-server");
        bypassList << entry;
        // Host names also get a "*." form so that sub-domains are bypassed, as in bypasses(). IP
        // addresses are listed once.
        if (QHostAddress(entry).isNull())
            bypassList << QStringLiteral("*.") + entry;
    }
    return QStringLiteral("--proxy-server=%1 --proxy-bypass-list=%2")
        .arg(servers.join(QLatin1Char(';')), bypassList.join(QLatin1Char(';')));
}

namespace {

class RulesFactory final : public QNetworkProxyFactory {
public:
    explicit RulesFactory(ProxyRules rules) : m_rules(std::move(rules)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        QUrl url = query.url();
        if (url.isEmpty()) {
            // A socket connection: only host and port are known.
            url.setScheme(QStringLiteral("http"));
            url.setHost(query.peerHostName());
            url.setPort(query.peerPort());
        }
        const QNetworkProxy chosen = m_rules.proxyFor(url);
        // NoProxy or a concrete proxy is returned as the only entry; only DefaultProxy falls
        // through to the system settings.
        if (chosen.type() != QNetworkProxy::DefaultProxy)
            return {chosen};
        // Neither the key nor the environment name a proxy: the desktop's settings decide.
        const QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(query);
        // An empty system answer becomes NoProxy, so the list returned here always has one or more
        // entries.
        return system.isEmpty() ? QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy)} : system;
    }

private:
    ProxyRules m_rules;
};

} // namespace

// Replaces any previously installed factory, so a repeated install swaps the rules for all later
// queries.
void NetworkProxy::install(const ProxyRules& rules) {
    QNetworkProxyFactory::setApplicationProxyFactory(new RulesFactory(rules));
    const QString switches = rules.chromiumSwitches();
    // Proxy switches already in the flags (an earlier install) make way for
    // these; without rules of our own the flags stay as they are.
    if (!switches.isEmpty()) {
        QStringList flags;
        const QString current = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
        // Splits the flags on spaces, drops proxy flags left by earlier installs, keeps the other
        // flags in order and appends the new switches.
        for (const QString& flag : current.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!flag.startsWith(QLatin1String("--proxy-server")) &&
                !flag.startsWith(QLatin1String("--proxy-bypass-list")) && flag != QLatin1String("--no-proxy-server"))
                flags << flag;
        }
        flags << switches;
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
    }
    if (rules.direct)
        qCInfo(lcRemote) << "proxy: none (service.ini)";
    else if (rules.explicitly)
        qCInfo(lcRemote).noquote() << "proxy: http" << rules.http.toDisplayString(QUrl::RemoveUserInfo) << "https"
                                   << rules.https.toDisplayString(QUrl::RemoveUserInfo) << "bypass"
                                   << rules.bypass.join(QLatin1Char(','));
}

// proxyForQuery goes through the installed factory. The first entry is used, and an empty list
// means NoProxy.
QNetworkProxy NetworkProxy::forUrl(const QUrl& url) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

} // namespace movari
