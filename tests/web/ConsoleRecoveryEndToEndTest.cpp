// The console page survives the end of its renderer: the real client, signed
// in to the demo service on the real engine, has its console's renderer
// killed and brings the console back, until it has ended too often.

#include "DemoClientTest.h"
#include "WebTestSupport.h"

#include "DemoClient.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "console/ConsoleRecovery.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "system/TrayIconModel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

constexpr int BackWithinMs = 20000;

class ConsoleRecoveryEndToEnd : public webtest::DemoClientTest {
protected:
    void SetUp() override {
        DemoClientTest::SetUp();
        if (!HasFatalFailure())
            signIn();
    }

    WebEngineBrowser& console() { return *m_client->consoleBrowser(); }
    QString js(const QString& script) { return evaluate(console(), script, 5000); }
    QString pagePresence() { return js(QStringLiteral("document.getElementById('presence').value")); }

    // Kills the console's renderer and returns its process id.
    qint64 killRenderer() {
        const qint64 pid = console().renderProcessPid();
        EXPECT_GT(pid, 0);
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        return pid;
    }
    // The console is back in a new renderer: it has the client object and shows the client's presence.
    bool consoleBack(qint64 oldPid) {
        const bool back = waitFor(
            [&] {
                const qint64 pid = console().renderProcessPid();
                return pid > 0 && pid != oldPid && js(QStringLiteral("typeof movarivb")) == QLatin1String("object") &&
                       pagePresence() == m_client->presence().code();
            },
            BackWithinMs);
        if (!back)
            ADD_FAILURE() << "renderer " << console().renderProcessPid() << " (was " << oldPid << "), movarivb "
                          << js(QStringLiteral("typeof movarivb")).toStdString() << ", page presence \""
                          << pagePresence().toStdString() << "\", client's "
                          << m_client->presence().code().toStdString() << ", address "
                          << console().url().toString().toStdString();
        return back;
    }
    QPushButton* reloadButton() {
        return m_client->window().findChild<QPushButton*>(QStringLiteral("consoleReloadButton"));
    }
};

TEST_F(ConsoleRecoveryEndToEnd, ModeSwitchLoadsTheConsoleInANewRendererThatKeepsTheSessionStorage) {
    const QString draft = QStringLiteral("半句话 'x' \\ \n</script>");
    js(QStringLiteral("sessionStorage.setItem('draft', %1); sessionStorage.setItem('n', '7'); ''")
           .arg(QStringLiteral("'半句话 \\'x\\' \\\\ \\n</script>'")));
    ASSERT_EQ(js(QStringLiteral("sessionStorage.getItem('draft')")), draft);
    QSignalSpy ended(&console(), &Browser::renderProcessEnded);
    const qint64 pid = console().renderProcessPid();
    ASSERT_GT(pid, 0);

    js(QStringLiteral("movarivb.change_ms(location.href, '2'); ''"));
    ASSERT_TRUE(consoleBack(pid));
    EXPECT_EQ(js(QStringLiteral("sessionStorage.getItem('draft')")), draft);
    EXPECT_EQ(js(QStringLiteral("sessionStorage.getItem('n')")), QStringLiteral("7"));
    // The old renderer goes with its page; that is no crash to recover from.
    EXPECT_TRUE(waitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, BackWithinMs));
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(reloadButton()->isVisibleTo(&m_client->window()));
    // The console-ready step runs in the new page as after any console load.
    EXPECT_TRUE(waitFor([&] { return js(QStringLiteral("String(mvclient.client)")) == QLatin1String("1"); }));
}

TEST_F(ConsoleRecoveryEndToEnd, KilledRendererIsReplacedUntilItEndsTooOften) {
    // The agent chose away: the reloaded page is told that, once.
    m_client->presence().chooseFromTray(Presence::Away);
    ASSERT_TRUE(waitFor([&] { return m_client->presence().code() == Presence::Away && pagePresence() == "2"; }));
    QSignalSpy confirmed(&m_client->presence(), &Presence::confirmedByPage);
    ASSERT_NE(reloadButton(), nullptr);

    for (int round = 1; round <= ConsoleRecovery::DefaultReloadLimit; ++round) {
        SCOPED_TRACE(round);
        confirmed.clear();
        const qint64 pid = killRenderer();
        ASSERT_TRUE(consoleBack(pid));
        EXPECT_EQ(m_client->signIn().state(), SignIn::State::Ready);
        // The client object answers in the new page.
        EXPECT_EQ(js(QStringLiteral("String(movarivb.YNOline)")), Presence::Away);
        EXPECT_EQ(js(QStringLiteral("String(mvclient.client)")), QStringLiteral("1"));
        // Give a second console-ready presence change time to show, then count.
        waitFor([] { return false; }, 1000);
        EXPECT_EQ(confirmed.count(), 1);
        EXPECT_EQ(m_client->presence().code(), Presence::Away);
        EXPECT_FALSE(reloadButton()->isVisibleTo(&m_client->window()));
    }

    // One end more within five minutes: the console area offers a reload instead.
    const qint64 pid = killRenderer();
    ASSERT_TRUE(waitFor([&] { return reloadButton()->isVisibleTo(&m_client->window()); }, BackWithinMs));
    EXPECT_EQ(m_client->trayIcon().systemIcon().toolTip(), TrayIconModel::ConsoleUnavailableTip);
    EXPECT_EQ(reloadButton()->text(), QStringLiteral("重新加载"));
    EXPECT_EQ(console().renderProcessPid(), 0); // nothing was reloaded

    // The agent reloads: the console comes back and the tooltip is the presence's again.
    reloadButton()->click();
    ASSERT_TRUE(consoleBack(pid));
    EXPECT_FALSE(reloadButton()->isVisibleTo(&m_client->window()));
    EXPECT_NE(m_client->trayIcon().systemIcon().toolTip(), TrayIconModel::ConsoleUnavailableTip);
}

} // namespace
