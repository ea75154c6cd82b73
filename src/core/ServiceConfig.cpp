/*
 * Gives every service setting a default that points at the local demo service, then lets
 * "service.ini" override it key by key. Each key stands alone, so one bad value keeps only its own
 * default. pictureServerFor turns the picture server template into a URL for one server number.
 */
#include "ServiceConfig.h"

#include "ProgramDirectory.h"

#include <QFile>
#include <QSettings>

namespace movari {

ServiceConfig ServiceConfig::defaults() {
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(DemoPort);
    ServiceConfig c;
    c.loginServer = base;
    c.webSite = base;
    c.pictureServer = base + QStringLiteral("/pic{n}");
    c.weChatApi = base + QStringLiteral("/wxapi");
    c.weChatFileApi = base + QStringLiteral("/wxfile");
    c.loginKey = 0x5A;
    c.relayKey = 0x3C;
    c.tokenCode = QStringLiteral("20160");
    c.databasePassword = QStringLiteral("movari");
    c.ipPlaceholder = QStringLiteral(" CZ88.NET");
    c.updater = QStringLiteral("update");
    return c;
}

ServiceConfig ServiceConfig::load(const QString& dir) {
    ServiceConfig c = defaults();
    const QString path = programFile(dir, QStringLiteral("\\service.ini"));
    // With no file, QSettings is never opened and the defaults come back unchanged.
    if (!QFile::exists(path))
        return c;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("service"));
    // A key that is present replaces the default even when its value is empty; only an absent key
    // keeps the default.
    const auto text = [&ini](const char* key, QString& target) {
        const QString k = QString::fromLatin1(key);
        if (ini.contains(k))
            target = ini.value(k).toString();
    };
    // Text that is not a decimal whole number, or lies outside 0..255, is ignored: "300" or "abc"
    // keeps the default.
    const auto byte = [&ini](const char* key, std::uint8_t& target) {
        bool ok = false;
        const int v = ini.value(QString::fromLatin1(key)).toString().toInt(&ok);
        if (ok && v >= 0 && v <= 255)
            target = std::uint8_t(v);
    };
    text("LoginServer", c.loginServer);
    text("WebSite", c.webSite);
    text("PictureServer", c.pictureServer);
    text("WeChatApi", c.weChatApi);
    text("WeChatFileApi", c.weChatFileApi);
    byte("LoginKey", c.loginKey);
    byte("RelayKey", c.relayKey);
    text("TokenCode", c.tokenCode);
    text("DatabasePassword", c.databasePassword);
    text("IpPlaceholder", c.ipPlaceholder);
    text("Updater", c.updater);
    text("Proxy", c.proxy);
    bool ok = false;
    // Zero is a valid wait, up to MaxStoreBusyMs (600000).
    const int busyMs = ini.value(QStringLiteral("StoreBusyMs")).toString().toInt(&ok);
    if (ok && busyMs >= 0 && busyMs <= MaxStoreBusyMs)
        c.storeBusyMs = busyMs;
    // ok is set again by this call; the limit must be at least 1, so "0" keeps 512.
    const qint64 limitMiB = ini.value(QStringLiteral("DownloadLimitMiB")).toString().toLongLong(&ok);
    if (ok && limitMiB > 0 && limitMiB <= MaxDownloadLimitMiB)
        c.downloadLimitMiB = limitMiB;
    return c;
}

QString ServiceConfig::pictureServerFor(const QString& serverNumber) const {
    QString url = pictureServer;
    url.replace(QStringLiteral("{n}"), serverNumber);
    return url;
}

} // namespace movari
