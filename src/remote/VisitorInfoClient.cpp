/*
 * Asks the relay for visitor information about a user and agent. The server address and the ids to
 * ask about come from the user's WxMyFg rows, and the reply text is returned exactly as the HTTP
 * client gives it.
 */
#include "remote/VisitorInfoClient.h"

#include "remote/HttpClient.h"
#include "remote/RelayUrl.h"
#include "remote/RemoteLog.h"

#include "store/Database.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QStringList>

namespace movari {

VisitorInfoClient::VisitorInfoClient(Database& db, const ServiceConfig& config, HttpClient& http)
    : m_db(db), m_config(config), m_http(http) {}

QString VisitorInfoClient::visitorInfo(const JsonValue& json) {
    const auto userId = json.text(QStringLiteral("Wxuserid"));
    const auto agentId = json.text(QStringLiteral("Iid"));
    // Both members must be present; otherwise the result is empty text and the database is not
    // read.
    if (!userId || !agentId)
        return {};
    return visitorInfo(*userId, *agentId);
}

QString VisitorInfoClient::visitorInfo(const QString& userId, const QString& agentId) {
    QString base;
    QStringList ids;
    try {
        Statement select(m_db, "select FMVServer,Fid from WxMyFg where Fuserid=? and MI=?");
        select.bind(userId).bind(RequestMembers::toNumber(agentId));
        while (select.next()) {
            // The server comes from the first row only, while every row adds its Fid, so rows with
            // Fid 7 and 9 give d = "7,9".
            if (ids.isEmpty())
                base = select.text(0);
            ids.append(select.text(1));
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "accounts for the visitor-info request not read: %s", error.what());
        return {};
    }
    // A read error or no matching row ends here, before any request is made.
    if (ids.isEmpty())
        return {};
    RelayRequest relay = scrambledRelay(base, QStringLiteral("/FkInfo.ashx"), userId, agentId,
                                        QStringLiteral("GetTalkerInfo"), m_config.relayKey);
    relay.d = ids.join(QLatin1Char(','));
    return m_http.get(relay.url());
}

} // namespace movari
