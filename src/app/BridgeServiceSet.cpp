#include "app/BridgeServiceSet.h"

#include "core/ProgramDirectory.h"
#include "platform/Desktop.h"

namespace movari {

BridgeServiceSet::BridgeServiceSet(const QString& programDir, const ServiceConfig& config, Desktop& desktop)
    : m_remote(config), m_desktop(desktop),
      m_ip(programFile(programDir, QStringLiteral("\\mvp.dat")), config.ipPlaceholder) {}

bool BridgeServiceSet::isWeChatReachable() {
    return m_remote.isWeChatReachable();
}

QString BridgeServiceSet::synchronise(const QString& action, const JsonValue& request, Database& db) {
    return m_remote.synchronise(action, request, db);
}

void BridgeServiceSet::chooseFile(std::function<void(const QString& path)> chosen) {
    m_desktop.chooseFile(std::move(chosen));
}

QString BridgeServiceSet::uploadMedia(const JsonValue& requestData, const QString& path, Database& db) {
    return m_remote.uploadMedia(requestData, path, db);
}

QString BridgeServiceSet::ipArea(const QString& address) {
    // A fresh answer per address: the lookup keeps the previous texts when it
    // finds nothing, which must not leak into the next visitor's area.
    IpLocator lookup = m_ip;
    lookup.lookUp(address);
    return lookup.country() + lookup.area();
}

void BridgeServiceSet::openUrl(const QString& url) {
    m_desktop.openUrl(url);
}

} // namespace movari
