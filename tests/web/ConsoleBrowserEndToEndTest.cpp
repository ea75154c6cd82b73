// The console browser's storage and zoom with the real client against the
// demo service: what lasts from one run to the next, and what "清理缓存" clears.

#include "DemoClientTest.h"
#include "WebTestSupport.h"

#include "app/ConsoleStage.h"
#include "console/view/ClientBrowsing.h"
#include "core/SettingsFile.h"
#include "platform/qt/BrowserProfile.h"
#include "platform/qt/WebEngineBrowser.h"
#include "system/view/CacheCleanPopup.h"

#include <QAction>
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

qint64 folderBytes(const QString& folder) {
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// One run of a browser on a program directory, in a process of its own. The
// demo service answers from this process's event loop, which runs meanwhile.
QString probe(const QString& programDir, const QString& url, const QString& script) {
    QProcess run;
    run.start(QStringLiteral(STORAGE_PROBE), {programDir, url, script});
    if (!waitFor([&] { return run.state() == QProcess::NotRunning; }, 90000) || run.exitCode() != 0)
        return QStringLiteral("(probe failed: %1)").arg(QString::fromLocal8Bit(run.readAllStandardError().right(400)));
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

class ConsoleBrowserEndToEnd : public webtest::DemoClientTest {};

TEST_F(ConsoleBrowserEndToEnd, StoredValuesAndCookiesLastFromOneRunToTheNextInTheirProgramDirectoryOnly) {
    const QString page = m_service->baseUrl() + QStringLiteral("/login/findpwd.html");
    QTemporaryDir first;
    QTemporaryDir other;
    EXPECT_EQ(probe(first.path(), page,
                    QStringLiteral("localStorage.setItem('movari','值');"
                                   "document.cookie='kept=1; max-age=3600; path=/';'ok'")),
              QStringLiteral("ok"));
    EXPECT_TRUE(QFileInfo(BrowserProfile::folder(first.path())).isDir());
    const QString read = QStringLiteral("localStorage.getItem('movari')+'|'+document.cookie");
    EXPECT_EQ(probe(first.path(), page, read), QStringLiteral("值|kept=1"));
    EXPECT_EQ(probe(other.path(), page, read), QStringLiteral("null|"));
}

TEST_F(ConsoleBrowserEndToEnd, CacheCleaningClearsTheCacheAndKeepsStoredValuesAndCookies) {
    signIn();
    WebEngineBrowser* console = m_client->consoleBrowser();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(evaluate(*console, QStringLiteral("localStorage.setItem('movari','值');"
                                                 "document.cookie='kept=1; max-age=3600; path=/';'ok'")),
              QStringLiteral("ok"));
    const QString cache = BrowserProfile::folder(dir()) + QStringLiteral("/cache");
    ASSERT_TRUE(waitFor([&] { return folderBytes(cache) > 0; }, 30000)) << "the console's files are cached on disk";
    const qint64 before = folderBytes(cache);
    auto* entry = m_client->window().findChild<QAction*>(QStringLiteral("clearCacheAction"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_NE(m_client->maintenance().cacheCleanPopup(), nullptr);
    m_client->maintenance().cacheCleanPopup()->startButton()->click();
    EXPECT_TRUE(waitFor([&] { return folderBytes(cache) < before; }, 30000))
        << "cache still " << folderBytes(cache) << " bytes of " << before;
    // While the engine clears its cache the page may read no cookies for a moment (about one run in two);
    // they are still there and come back without the client doing anything.
    const QString kept = QStringLiteral("值|kept=1");
    QString seen;
    EXPECT_TRUE(waitFor(
        [&] {
            seen = evaluate(*console, QStringLiteral("localStorage.getItem('movari')+'|'+document.cookie"));
            return seen == kept;
        },
        5000))
        << seen.toStdString();
}

TEST_F(ConsoleBrowserEndToEnd, TheConsolesZoomIsKeptAcrossARestart) {
    WebEngineBrowser* console = m_client->consoleBrowser();
    ASSERT_NE(console, nullptr);
    console->navigate(QUrl(m_service->baseUrl() + QStringLiteral("/login/findpwd.html")));
    ASSERT_TRUE(waitFor([&] { return console->view()->focusProxy() != nullptr && !console->isBusy(); }, 30000));
    QWidget* target = console->view()->focusProxy();
    QWheelEvent up(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &up);
    EXPECT_DOUBLE_EQ(console->view()->zoomFactor(), 1.1);
    EXPECT_EQ(SettingsFile::inProgramDirectory(dir()).value(ClientBrowsing::ConsoleZoomKey), QStringLiteral("110"));

    // The client ends and starts again on the same program directory.
    m_client.reset();
    m_client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
    m_client->start();
    ASSERT_TRUE(waitFor([this] { return m_client->browsersReady(); }, 10000));
    EXPECT_DOUBLE_EQ(m_client->consoleBrowser()->view()->zoomFactor(), 1.1);
    EXPECT_EQ(m_client->console()->browsing().zoomOf(*m_client->consoleBrowser()), 110);
}

} // namespace
