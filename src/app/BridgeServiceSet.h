#pragma once

#include "console/BridgeServices.h"
#include "core/ServiceConfig.h"
#include "iplocation/IpLocator.h"
#include "remote/RemoteServices.h"

namespace movari {

class Desktop;

// The bridge's servers and desktop as the client runs them: the WeChat and
// visitor-info clients, the IP database of the program directory, and the
// desktop's file dialog and browser.
class BridgeServiceSet final : public BridgeServices {
public:
    BridgeServiceSet(const QString& programDir, const ServiceConfig& config, Desktop& desktop);

    bool isWeChatReachable() override;
    QString synchronise(const QString& action, const JsonValue& request, Database& db) override;
    void chooseFile(std::function<void(const QString& path)> chosen) override;
    QString uploadMedia(const JsonValue& requestData, const QString& path, Database& db) override;
    QString ipArea(const QString& address) override;
    void openUrl(const QString& url) override;
    RemoteHooks* remoteHooks() override { return &m_remote; }

private:
    RemoteServices m_remote;
    Desktop& m_desktop;
    IpLocator m_ip; // used on the bridge's thread only
};

} // namespace movari
