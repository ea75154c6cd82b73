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

QString VisitorInfoClient::GetTalkerInfo(const JsonValue& json) {
    const auto userid = json.text(QStringLiteral("Wxuserid"));
    const auto iid = json.text(QStringLiteral("Iid"));
    if (!userid || !iid)
        return {};
    return GetTalkerInfo(*userid, *iid);
}

QString VisitorInfoClient::GetTalkerInfo(const QString& Wxuserid, const QString& Iid) {
    QString base;
    QStringList ids;
    try {
        Statement select(m_db, "select FMVServer,Fid from WxMyFg where Fuserid=? and MI=?");
        select.bind(Wxuserid).bind(RequestMembers::toNumber(Iid));
        while (select.next()) {
            if (ids.isEmpty())
                base = select.text(0);
            ids.append(select.text(1));
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "accounts for the visitor-info request not read: %s", error.what());
        return {};
    }
    if (ids.isEmpty())
        return {};
    RelayRequest relay = scrambledRelay(base, QStringLiteral("/FkInfo.ashx"), Wxuserid, Iid,
                                        QStringLiteral("GetTalkerInfo"), m_config.relayKey);
    relay.d = ids.join(QLatin1Char(','));
    return m_http.GetData(relay.url());
}

} // namespace movari
