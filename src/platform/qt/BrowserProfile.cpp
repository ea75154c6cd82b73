#include "platform/qt/BrowserProfile.h"

#include "core/OwnerOnly.h"
#include "platform/qt/PageCalls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QWebEngineProfile>

namespace movari::BrowserProfile {

namespace {

QPointer<QWebEngineProfile> g_current;
QHash<QString, QPointer<QWebEngineProfile>> g_byDirectory;

void prepare(QWebEngineProfile* profile) {
    PageCallWaits::of(profile);
}

QWebEngineProfile* offTheRecord() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        PageCallWaits::registerScheme();
        profile = new QWebEngineProfile(QCoreApplication::instance());
        // In memory: 8 MiB keeps the pages' own files and bounds the rest.
        profile->setHttpCacheMaximumSize(8 * 1024 * 1024);
        prepare(profile);
    }
    return profile;
}

} // namespace

QString folder(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("browser"));
}

void useProgramDirectory(const QString& programDir) {
    const QString key = QFileInfo(programDir).absoluteFilePath();
    QPointer<QWebEngineProfile>& profile = g_byDirectory[key];
    if (!profile) {
        // Before the engine's first profile: a scheme registered later is ignored.
        PageCallWaits::registerScheme();
        const QString path = folder(key);
        makeOwnerFolder(path);
        // The storage name keeps profiles of different directories apart inside the engine too.
        const QString name = QStringLiteral("movari-") +
                             QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                                     .toHex()
                                                     .left(16));
        profile = new QWebEngineProfile(name, QCoreApplication::instance());
        profile->setPersistentStoragePath(path);
        profile->setCachePath(QDir(path).filePath(QStringLiteral("cache")));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setHttpCacheMaximumSize(DiskCacheBytes);
        // Cookies the site keeps beyond the session last; session cookies end with the run, as in any browser.
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        prepare(profile);
    }
    g_current = profile;
}

QWebEngineProfile* current() {
    return g_current ? g_current.data() : offTheRecord();
}

} // namespace movari::BrowserProfile
