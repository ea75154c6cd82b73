#pragma once

#include <QString>

#include <cstdint>

namespace movari {

// Service endpoints and protocol constants, read from "service.ini" in the
// program directory, section [service]. A missing file or key takes the
// default, which points at the demo service on 127.0.0.1.
struct ServiceConfig {
    static constexpr int DemoPort = 18610;
    static constexpr int MaxStoreBusyMs = 600000;
    static constexpr qint64 MaxDownloadLimitMiB = 1024 * 1024;

    QString loginServer;      // LoginServer: login server, notice and error pages
    QString webSite;          // WebSite: the service's web site (links, messages)
    QString pictureServer;    // PictureServer: "{n}" stands for the server number
    QString weChatApi;        // WeChatApi: public-platform API base URL
    QString weChatFileApi;    // WeChatFileApi: public-platform file API base URL
    std::uint8_t loginKey;    // LoginKey: key of ly_jiami
    std::uint8_t relayKey;    // RelayKey: key of XorHex
    QString tokenCode;        // TokenCode: five-digit number of token requests
    QString databasePassword; // DatabasePassword
    QString ipPlaceholder;    // IpPlaceholder: the IP database publisher's placeholder text
    int storeBusyMs = 5000;   // StoreBusyMs: how long a write waits for another connection's lock
    qint64 downloadLimitMiB = 512; // DownloadLimitMiB: the largest file the page's DownloadFile takes
    QString proxy;            // Proxy: "direct", a proxy address, or "" for the environment's and desktop's
    QString updater;          // Updater: the upgrade program (a name in the program directory, or a full path)

    static ServiceConfig defaults();
    // Reads "<dir>/service.ini"; values that are missing or out of range keep the default.
    static ServiceConfig load(const QString& dir);

    // The picture server URL for a server number (Huandizhi).
    QString pictureServerFor(const QString& serverNumber) const;
};

} // namespace movari
