// The maintenance commands and the page's downloads with the real client and
// engine against the demo service.

#include "DemoClientTest.h"
#include "WebTestSupport.h"

#include "DemoClient.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "system/DownloadTarget.h"
#include "system/view/CacheCleanPopup.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// Fixture that swaps the client's upgrade launchers before it starts. An accepted upgrade then
// records what would have been started or opened instead of running anything.
class MaintenanceEndToEnd : public webtest::DemoClientTest {
protected:
    // The first starter receives a program path and the second an address. Each records its
    // argument and reports success, so the client goes on as if the launch worked.
    void beforeStart(ClientApp& client) override {
        client.maintenance().setUpgradeStarters(
            [this](const QString& p) {
                m_started << p;
                return true;
            },
            [this](const QString& a) {
                m_opened << a;
                return true;
            });
    }
    // An ASSERT inside a void helper returns only from the helper. The failure is still recorded,
    // but the calling test carries on.
    void trigger(const char* action) {
        auto* entry = m_client->window().findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(entry, nullptr) << action;
        entry->trigger();
    }
    // Returns the visible top-level widget named clientQuestion, or null. It is used both to show
    // that no question appears and to wait for one.
    static QWidget* question() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("clientQuestion") && w->isVisible())
                return w;
        return nullptr;
    }
    QString js(const QString& script) { return evaluate(*m_client->consoleBrowser(), script); }

    QStringList m_started;
    QStringList m_opened;
};

// At the current version, the answer goes to the login view's tip bar, no question dialog opens,
// and the check is no longer running afterwards.
TEST_F(MaintenanceEndToEnd, OnlineUpgradeAtTheCurrentVersionSaysSoInTheTipBar) {
    trigger("onlineUpgradeAction");
    ASSERT_TRUE(waitFor([this] { return m_client->loginView().tipBarShown(); }, 30000));
    auto* tip = m_client->window().findChild<QLabel*>(QStringLiteral("tipText"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), QStringLiteral("您当前已经是最新版本！版本号 v2.5.9"));
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(m_client->maintenance().upgradeCheck()->running());
}

// The popup first offers a start button. Clicking it changes the text, hides start and relabels
// the close button, and the countdown text follows within 5 s.
TEST_F(MaintenanceEndToEnd, CacheCleaningAsksFirstAndThenCountsDown) {
    trigger("clearCacheAction");
    CacheCleanPopup* popup = m_client->maintenance().cacheCleanPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->text(), QStringLiteral("软件报错先清理缓存可解决95%问题"));
    EXPECT_EQ(popup->startButton()->text(), QStringLiteral("开始"));
    popup->startButton()->click();
    EXPECT_EQ(popup->text(), QStringLiteral("系统定了60秒的清理时间...准备中"));
    EXPECT_EQ(popup->secondLine(), QStringLiteral("弹窗清理消失，可随时"));
    EXPECT_FALSE(popup->startButton()->isVisible());
    EXPECT_EQ(popup->closeButton()->text(), QStringLiteral("结束"));
    ASSERT_TRUE(waitFor([popup] { return popup->text().startsWith(QStringLiteral("约：60秒")); }, 5000));
    popup->closeButton()->click();
    EXPECT_FALSE(popup->isVisible());
}

// Signs in through the login form and waits for Ready, so the page with movarivb is loaded before
// any download.
TEST_F(MaintenanceEndToEnd, PageDownloadsLandInTheDownloadsFolderOnly) {
    ASSERT_TRUE(democlient::typeAndPress(*m_client, QStringLiteral("demo"), QStringLiteral("demo123")));
    ASSERT_TRUE(waitFor([this] { return m_client->signIn().state() == SignIn::State::Ready; }));
    const QString base = m_service->baseUrl();
    // Each case gives the address, the name passed to DownloadFile and the expected "typeof value"
    // text. The repeated a.txt must not overwrite the first one. A name that climbs out, an
    // absolute path and an address with no server all fail.
    const struct {
        const char* label;
        QString address;
        QString name;
        QString expected;
    } cases[] = {
        {"plain name", base + QStringLiteral("/download/a.txt"), QStringLiteral("a.txt"), QStringLiteral("boolean true")},
        {"same name again", base + QStringLiteral("/download/a.txt"), QStringLiteral("a.txt"),
         QStringLiteral("boolean true")},
        {"climbing out", base + QStringLiteral("/download/b.txt"), QStringLiteral("..\\\\b.txt"),
         QStringLiteral("boolean false")},
        {"absolute", base + QStringLiteral("/download/c.txt"), dir() + QStringLiteral("/c.txt"),
         QStringLiteral("boolean false")},
        {"no server", QStringLiteral("http://127.0.0.1:9/x.txt"), QStringLiteral("x.txt"), QStringLiteral("boolean false")},
    };
    // The downloads folder under the test's temporary home; every successful case must land here.
    const QDir folder(DownloadTarget::folder(dir()));
    for (const auto& c : cases) {
        // The call returns its value once the download has ended.
        const QString value = js(QStringLiteral("(function () { var v = movarivb.DownloadFile('%1', '%2');"
                                                " return typeof v + ' ' + v; })()")
                                     .arg(c.address, c.name));
        EXPECT_EQ(value, c.expected) << c.label;
        if (value == QLatin1String("boolean true")) {
            // Complete on disk by the time the page has its answer.
            const QStringList files = folder.entryList(QDir::Files, QDir::Time);
            ASSERT_FALSE(files.isEmpty()) << c.label;
            EXPECT_EQ(QFileInfo(folder.filePath(files.first())).size(), QByteArray("演示下载 a.txt\n").size())
                << c.label;
        }
    }
    // Exactly two files exist: the repeated name got " (1)" before the extension, and the three
    // failing cases left nothing in the folder.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("a (1).txt"), QStringLiteral("a.txt")}));
    QFile a(folder.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(a.readAll()), QStringLiteral("演示下载 a.txt\n"));
    // The refused names left nothing in the temporary home itself either.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("\\b.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("\\c.txt"))));
}

// Last: accepting the upgrade ends the client (and its event loop).
TEST_F(MaintenanceEndToEnd, OnlineUpgradeOffersTheNewerVersionAndOpensItsAddress) {
    // In this mode, the demo service's notice offers a newer version. The test runs last because
    // accepting ends the client.
    m_service->setAdMode(demo::DemoService::AdMode::Upgrade);
    QSignalSpy ended(m_client.get(), &ClientApp::endRequested);
    trigger("onlineUpgradeAction");
    ASSERT_TRUE(waitFor([] { return question() != nullptr; }, 30000));
    EXPECT_EQ(question()->findChild<QLabel*>(QStringLiteral("message"))->text(), QStringLiteral("有最新版本,是否升级？"));
    question()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // No updater in the program directory: the notice page's address goes to the desktop's browser.
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_EQ(m_opened, QStringList{m_service->baseUrl() + QStringLiteral("/download/movari-setup.exe")});
    // endRequested was emitted once, as a result of the confirm click.
    EXPECT_EQ(ended.count(), 1);
}

} // namespace
