// Alert operations called by the console page, with the real main window
// signed in to the demo service on the real engine.

#include "DemoClientTest.h"
#include "WebTestSupport.h"

#include "DemoClient.h"
#include "EventWait.h"
#include "PrivateBus.h"
#include "RecordingNotificationServer.h"
#include "TempHome.h"

#include "alerts/view/NoticeCardView.h"
#include "app/ClientApp.h"
#include "service/DemoService.h"

#include <QSignalSpy>
#include <QTest>

#include <set>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// Each test starts from a client signed in to the demo service. signIn is skipped when the base
// SetUp already failed fatally, and gtest then skips the test body.
class AlertsEndToEnd : public webtest::DemoClientTest {
protected:
    void SetUp() override {
        DemoClientTest::SetUp();
        if (!HasFatalFailure())
            signIn();
    }
    // Evaluates script in the console browser and returns the result as text. Scripts that only
    // call page functions end with 'ok' so there is a value to return.
    QString js(const QString& script) { return evaluate(*m_client->consoleBrowser(), script); }
};

TEST_F(AlertsEndToEnd, ModeAndSoundFromThePageTickTheTrayMenu) {
    // The console's own settings are read once after sign-in (mode 2, sound on in the demo).
    ASSERT_TRUE(waitFor([this] { return m_client->trayMenuState().alertMode() == 2; }, 10000));
    // Page-side calls set mode 3 and sound off, and the tray menu is expected to follow both.
    js(QStringLiteral("movarivb.tishi(3); movarivb.openmusic1(0); 'ok'"));
    EXPECT_TRUE(waitFor([this] { return m_client->trayMenuState().alertMode() == 3; }, 10000));
    EXPECT_TRUE(waitFor([this] { return !m_client->trayMenuState().sound(); }, 10000));

    // The tray menu's choices reach the page's own functions.
    m_client->alertDesk().center().chooseAlertMode(4);
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("String(mvclient.msg_fs)")) == QLatin1String("4"); }, 10000));
    // The menu state flips at once, but the page's mvclient.sound only changes after the script
    // runs, hence waitFor.
    m_client->alertDesk().center().toggleSound();
    EXPECT_TRUE(m_client->trayMenuState().sound());
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("String(mvclient.sound)")) == QLatin1String("1"); }, 10000));
    m_client->alertDesk().center().toggleSound();
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("String(mvclient.sound)")) == QLatin1String("0"); }, 10000));
}

TEST_F(AlertsEndToEnd, FlashFromThePageAlternatesTheTrayPictureUntilCleared) {
    // Every picture the tray model shows is collected, so the alternation can be seen without
    // catching a particular tick.
    std::set<int> seen;
    QObject::connect(&m_client->trayModel(), &TrayIconModel::changed, m_client.get(),
                     [&] { seen.insert(int(m_client->trayModel().picture())); });
    // A kind-2 flash shows up as the Call picture alternating with Online.
    js(QStringLiteral("movarivb.shanshuo(2, 0); 'ok'"));
    ASSERT_TRUE(
        waitFor([&] { return seen.count(int(TrayPicture::Call)) && seen.count(int(TrayPicture::Online)); }, 10000));
    // The tooltip depends on which phase is current when it is read: empty or the call tip.
    EXPECT_EQ(m_client->trayModel().toolTip().isEmpty() || m_client->trayModel().toolTip() == TrayIconModel::CallTip,
              true);
    EXPECT_TRUE(m_client->alertDesk().center().flashing());

    // qing_kong clears the alerts. The flash stops, the page logs that its sound stopped, and the
    // tray settles on Online.
    js(QStringLiteral("movarivb.qing_kong(); 'ok'"));
    EXPECT_TRUE(waitFor([this] { return !m_client->alertDesk().center().flashing(); }, 10000));
    // The page's sound was stopped through its own object.
    EXPECT_TRUE(waitFor(
        [this] { return js(QStringLiteral("document.getElementById('log').textContent")).contains("提示音已停止"); },
        10000));
    EXPECT_EQ(m_client->trayModel().picture(), TrayPicture::Online);
}

TEST_F(AlertsEndToEnd, VisitorBalloonFromThePage) {
    // Turns the visitor alert on only if the settings have it off, so the balloon is not refused.
    if (!m_client->settings().menu().visitorAlert)
        m_client->settings().toggleVisitorAlert(true);
    ASSERT_TRUE(m_client->settings().menu().visitorAlert);
    // A balloon of the page's own start-up visitor goes first: one balloon at a time.
    ASSERT_TRUE(waitFor([this] { return !m_client->alertDesk().center().balloonUp(); }, 15000));
    // Created after the start-up balloon has ended, so it catches only the balloon requested next.
    QSignalSpy requested(&m_client->trayModel(), &TrayIconModel::balloonRequested);
    js(QStringLiteral("movarivb.showqipao('1', '4', '10.1.2.3', 'http://shop.example/a'); 'ok'"));
    ASSERT_TRUE(waitFor([&] { return !requested.isEmpty(); }, 10000));
    // The first emission's first argument, unpacked as the TrayBalloon that was asked for.
    const auto balloon = requested.first().first().value<TrayBalloon>();
    EXPECT_EQ(balloon.title, QStringLiteral("MOVARI"));
    EXPECT_EQ(balloon.text, QStringLiteral("来自 10.1.2.3 的访客 4 进入网站!\r\nhttp://shop.example/a"));
    EXPECT_TRUE(m_client->trayModel().balloonUp());
    EXPECT_TRUE(m_client->alertDesk().center().balloonUp());
}

TEST_F(AlertsEndToEnd, ConversationEntryFromThePageIsCleaned) {
    // Mode 3 lets the row through. The span is stripped and the 22-character text is cut to 11
    // plus '..', giving 'a message t..', which also reaches the page's liaotian_neirong.
    js(QStringLiteral("movarivb.tishi(3); movarivb.xiaoxi_tishi('V1', 'Ann', 'Paris', '1', "
                      "'<span style=\"color:#f00\">a message that is long</span>', '1'); 'ok'"));
    ASSERT_TRUE(waitFor([this] { return !m_client->alertDesk().center().lastPanelText().isEmpty(); }, 10000));
    EXPECT_EQ(m_client->alertDesk().center().lastPanelText(), QStringLiteral("a message t.."));
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("movarivb.liaotian_neirong")) == "a message t.."; }, 10000));
}

} // namespace

namespace {

TEST_F(AlertsEndToEnd, PanelRowClickOpensTheConversationWithTheExactId) {
    // An id with quotes, a backslash and a line break, as the page might send it.
    js(QStringLiteral("movarivb.tishi(3); movarivb.xiaoxi_tishi('it\\'s \"7\"\\\\\\n2', '访客 O\\'Neil', '广州', '3', "
                      "'hi', '0'); movarivb.shanshuo(1, 0); 'ok'"));
    // Waits for both the row and the flash, since the click below is expected to end the flash.
    ConversationPanel& panel = m_client->alertDesk().panel();
    ASSERT_TRUE(waitFor([&] { return panel.rows().size() == 1 && m_client->alertDesk().center().flashing(); }, 10000));
    // After JavaScript unescaping, the id holds both quote kinds, a backslash and a newline, and
    // the row keeps it exactly.
    EXPECT_EQ(panel.rows()[0].id, QStringLiteral("it's \"7\"\\\n2"));

    panel.open(QPoint(200, 200));
    QWidget* view = m_client->alertDesk().panelWidget();
    ASSERT_TRUE(waitFor([&] { return view->isVisible(); }, 5000));
    // A click at half a row step lands on the first row.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, ConversationPanel::RowStep / 2));
    ASSERT_TRUE(waitFor([&] { return !js(QStringLiteral("String(window.lastCmsg || '')")).isEmpty(); }, 10000));
    // The page records cmsg's arguments as JSON: the unchanged id and the fourth notice field, 3.
    EXPECT_EQ(js(QStringLiteral("window.lastCmsg")), QStringLiteral("[\"it's \\\"7\\\"\\\\\\n2\",3]"));
    // Opening the only row removes it and hides the panel view.
    EXPECT_TRUE(panel.isEmpty());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(m_client->alertDesk().center().flashing()) << "the last row going stops the flash";
}

// Offscreen the tray tells no place for its icon, as a StatusNotifierItem panel does.
TEST_F(AlertsEndToEnd, TrayActivationWithoutAPlaceOpensTheFlashingConversationsAtThePointer) {
    // Precondition: the tray icon reports no valid geometry, so the panel cannot be placed by the
    // icon.
    ASSERT_FALSE(m_client->trayIcon().systemIcon().geometry().isValid());
    js(QStringLiteral("movarivb.tishi(3); movarivb.xiaoxi_tishi('V9', 'Ann', 'Paris', '1', 'hi', '0'); "
                      "movarivb.shanshuo(1, 0); 'ok'"));
    ConversationPanel& panel = m_client->alertDesk().panel();
    ASSERT_TRUE(waitFor([&] { return panel.rows().size() == 1 && m_client->alertDesk().center().flashing(); }, 10000));

    // While a flash runs, activation opens the panel.
    Q_EMIT m_client->trayIcon().leftClicked();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.rows().size(), 1u) << "the rows stay for the agent to pick";
    EXPECT_TRUE(m_client->alertDesk().center().flashing());

    // Nothing flashing: the activation brings the console as before, and the panel empties.
    js(QStringLiteral("movarivb.qing_kong(); 'ok'"));
    ASSERT_TRUE(waitFor([this] { return !m_client->alertDesk().center().flashing(); }, 10000));
    // After qing_kong the activation opens no panel.
    Q_EMIT m_client->trayIcon().leftClicked();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_TRUE(panel.isEmpty());
}

} // namespace

namespace {

TEST_F(AlertsEndToEnd, TipFromThePageOpensCountsAndCloses) {
    TipWindow& tip = m_client->alertDesk().tip();
    // A style-1 tip whose text matches the call phrasing opens with the Call picture, and chongfu
    // closes it again.
    js(QStringLiteral("movarivb.showtishi1(1, '有1个新电话！'); 'ok'"));
    ASSERT_TRUE(waitFor([&] { return tip.isOpen() && m_client->alertDesk().tipWidget()->isVisible(); }, 10000));
    EXPECT_EQ(tip.picture(), TipPicture::Call);
    js(QStringLiteral("movarivb.chongfu(); 'ok'"));
    ASSERT_TRUE(waitFor([&] { return !tip.isOpen() && !m_client->alertDesk().tipWidget()->isVisible(); }, 10000));

    // The reminder: a second request only raises its counter.
    js(QStringLiteral("movarivb.showtishi1(2, ''); 'ok'"));
    // Style 2 with an empty text opens the reminder face, whose nickname starts with the fixed
    // prefix.
    ASSERT_TRUE(waitFor([&] { return tip.isOpen() && tip.face() == TipWindow::Face::Reminder; }, 10000));
    EXPECT_TRUE(tip.nickname().startsWith(TipWindow::NicknamePrefix));
    js(QStringLiteral("movarivb.showtishi1(1, '有1条新消息！'); 'ok'"));
    EXPECT_TRUE(waitFor([&] { return tip.count() == 2; }, 10000));
    EXPECT_EQ(tip.face(), TipWindow::Face::Reminder);
    // qing_kong closes the tip and puts the center's count back to 1.
    js(QStringLiteral("movarivb.qing_kong(); 'ok'"));
    EXPECT_TRUE(waitFor([&] { return !tip.isOpen(); }, 10000));
    EXPECT_EQ(m_client->alertDesk().center().tipCount(), 1);
}

} // namespace

namespace {

TEST_F(AlertsEndToEnd, NoticeCardAfterSignInShowsTheServiceNotice) {
    NoticeCardView* card = &m_client->noticeDesk().noticeCard();
    // The card appears on its own after sign-in, loaded from the service, hence the 20 s wait.
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); }, 20000)) << "no notice card after sign-in";
    const NoticeCardContent& content = card->content();
    EXPECT_EQ(content.heading, QStringLiteral("MOVARI通知"));
    EXPECT_EQ(content.title, QStringLiteral("系统公告"));
    // The notice text wraps across the card's lines, so the first four are joined before checking
    // how it starts.
    const QString shown = content.lines[0] + content.lines[1] + content.lines[2] + content.lines[3];
    EXPECT_TRUE(shown.startsWith(QStringLiteral("欢迎使用MOVARI在线客服系统。"))) << shown.toStdString();
    EXPECT_EQ(content.rightLink, QStringLiteral("购买"));
    // "chongfu2" closes the notice and the tip window.
    js(QStringLiteral("movarivb.chongfu2(); 'ok'"));
    EXPECT_TRUE(waitFor([&] { return !card->isVisible(); }, 10000));
}

} // namespace

namespace {

TEST_F(AlertsEndToEnd, PushedNoticesFromTheNoticeServerAndFromANewsPage) {
    NoticeCardView* card = &m_client->noticeDesk().pushedNoticeCard();
    // A notice id with flag '1' is fetched from the notice server. The card shows the reminder
    // heading, the notice title and its id.
    js(QStringLiteral("movarivb.tuisong('12', '1'); 'ok'"));
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); }, 20000)) << "no card for the pushed notice";
    EXPECT_EQ(card->content().heading, QStringLiteral("友情提醒"));
    EXPECT_EQ(card->content().title, QStringLiteral("系统公告 12"));
    EXPECT_EQ(card->content().id, QStringLiteral("12"));
    EXPECT_EQ(card->content().leftLink, QStringLiteral("更多通知"));
    // Its hidden page (and renderer) goes once the card shows it.
    EXPECT_TRUE(waitFor([&] { return !m_client->noticeDesk().pushedNoticePageAlive(); }, 5000));

    // A page of another host: its title and content elements, the news headings.
    const QUrl console = m_client->consoleBrowser()->url();
    // The news address uses the console's own host and port, so the demo service serves ad1.jsp.
    const QString news = QStringLiteral("http://%1:%2/ad1.jsp?id=5").arg(console.host()).arg(console.port());
    // Flag '0' treats the first argument as a page address, and the card is marked as a news page.
    js(QStringLiteral("movarivb.tuisong('%1', '0'); 'ok'").arg(news));
    ASSERT_TRUE(waitFor([&] { return card->isVisible() && card->content().newsPage; }, 20000));
    EXPECT_EQ(card->content().heading, QStringLiteral("本公司新闻通知"));
    EXPECT_EQ(card->content().leftLink, QStringLiteral("本公司全部通知"));
    EXPECT_EQ(card->content().title, QStringLiteral("系统公告"));
    EXPECT_EQ(card->content().pageAddress, news);
    EXPECT_TRUE(waitFor([&] { return !m_client->noticeDesk().pushedNoticePageAlive(); }, 5000));
}

} // namespace

namespace {

// The reference console's "Alerts" buttons reach the client; its cmsg shows what it received.
TEST_F(AlertsEndToEnd, ReferenceConsoleAlertButtons) {
    // Waits for the console's own mode to be read, so cmessage below starts from a known state.
    ASSERT_TRUE(waitFor([this] { return m_client->trayMenuState().alertMode() == 2; }, 10000));
    // The console alerts only while the agent is not looking at it: another window is in front.
    QWidget other;
    other.show();
    other.activateWindow();
    // The page's ActivationForm must report false before the alert button is clicked.
    ASSERT_TRUE(waitFor([this] { return js(QStringLiteral("String(movarivb.ActivationForm())")) == "false"; }, 10000));
    js(QStringLiteral("cmessage(3); document.getElementById('alertMessage').click(); 'ok'"));
    ConversationPanel& panel = m_client->alertDesk().panel();
    ASSERT_TRUE(waitFor([&] { return panel.rows().size() == 1 && m_client->alertDesk().center().flashing(); }, 10000));
    // The name keeps its apostrophe and double quotes as sent.
    EXPECT_EQ(panel.rows()[0].name, QStringLiteral("O'Neil \"VIP\""));
    // Clicking the row sends cmsg with the row's exact id, including a quote and a newline, and
    // its number 1.
    panel.click(0);
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("String(window.lastCmsg)")) == "[\"C1'\\n1\",1]"; }, 10000))
        << js(QStringLiteral("String(window.lastCmsg)")).toStdString();

    js(QStringLiteral("document.getElementById('alertCall').click(); 'ok'"));
    // The call button's alert is seen as the center's flash kind switching to Call.
    EXPECT_TRUE(waitFor([this] { return m_client->alertDesk().center().flashKind() == AlertFlashKind::Call; }, 10000));
    js(QStringLiteral("document.getElementById('opClear').click(); 'ok'"));
    EXPECT_TRUE(waitFor([this] { return !m_client->alertDesk().center().flashing(); }, 10000));
}

} // namespace

namespace {

// Tips and conversations as desktop notifications (the Wayland platform's
// choice), against a recording notification server on the test's own session bus.
class AlertsAsNotifications : public webtest::DemoClientTest {
protected:
    void SetUp() override {
        // One bus for the process, never stopped: the keyring's GIO connection
        // ends the process when its session bus closes. The bus's daemon ends
        // with the test process.
        static PrivateBus* bus = nullptr;
        // start()'s answer is kept with the bus, so a bus that failed to start skips every later
        // test with the same reason instead of retrying.
        static QString whyNot;
        if (!bus) {
            bus = new PrivateBus;
            whyNot = bus->start();
        }
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        // The recording server registers on the private bus and must report no error.
        ASSERT_EQ(m_server.start(bus->address(), QStringLiteral("server")), QString());
        // The client's session bus is this one (it is read when first used).
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        DemoClientTest::SetUp();
        if (HasFatalFailure())
            return;
        signIn();
        // From here on, tips and conversations reach the recording server as desktop
        // notifications.
        m_client->alertDesk().setDesktopNotifications(true, true);
    }
    void TearDown() override {
        // The client is torn down before the recording server stops.
        DemoClientTest::TearDown();
        m_server.stop();
    }
    QString js(const QString& script) { return evaluate(*m_client->consoleBrowser(), script); }
    // The last notification whose summary or body contains text.
    const RecordingNotificationServer::NotifyCall* shown(const QString& text) const {
        const auto& calls = m_server.notifyCalls();
        // Searching from the back returns the newest matching call.
        for (auto it = calls.crbegin(); it != calls.crend(); ++it)
            if (it->summary.contains(text) || it->body.contains(text))
                return &*it;
        return nullptr;
    }

    RecordingNotificationServer m_server{RecordingNotificationServer::Options{}};
};

TEST_F(AlertsAsNotifications, ATipComesAsANotificationWhoseOpenBringsTheConsoleBack) {
    // The main window is hidden so that opening the notification can be seen bringing it back.
    m_client->window().hide();
    // Mode 2 with a tip whose text carries markup.
    js(QStringLiteral("movarivb.tishi(2); movarivb.showtishi1(1, '<b>新访客</b> 进入'); 'ok'"));
    ASSERT_TRUE(waitForEvents([this] { return shown(QStringLiteral("新访客")) != nullptr; }, 10000));
    const RecordingNotificationServer::NotifyCall tip = *shown(QStringLiteral("新访客"));
    EXPECT_EQ(tip.summary, QStringLiteral("MOVARI"));
    EXPECT_FALSE(tip.body.contains(QLatin1String("<b>"))) << "the page's markup is cleaned";
    EXPECT_TRUE(tip.actions.contains(QStringLiteral("打开")));
    EXPECT_FALSE(m_client->alertDesk().tipWidget()->isVisible()) << "no tip window besides the notification";
    EXPECT_FALSE(m_client->window().isVisible());

    // The 'default' action is the notification being opened.
    m_server.invokeAction(tip.id, QStringLiteral("default"));
    EXPECT_TRUE(waitForEvents([this] { return m_client->window().isVisible(); }, 10000))
        << "打开 brings the console window back";
}

TEST_F(AlertsAsNotifications, APushedNoticeComesAsANotificationWhoseLinksAreItsActions) {
    // Notice cards are sent as notifications too, so the news page arrives as one instead of a
    // card window.
    m_client->noticeDesk().setCardsAsNotifications(true);
    const QUrl console = m_client->consoleBrowser()->url();
    const QString news = QStringLiteral("http://%1:%2/ad1.jsp?id=5").arg(console.host()).arg(console.port());
    js(QStringLiteral("movarivb.tuisong('%1', '0'); 'ok'").arg(news));
    ASSERT_TRUE(waitForEvents([this] { return shown(QStringLiteral("系统公告")) != nullptr; }, 20000));
    const RecordingNotificationServer::NotifyCall notice = *shown(QStringLiteral("系统公告"));
    EXPECT_EQ(notice.summary, QStringLiteral("系统公告"));
    EXPECT_FALSE(notice.body.isEmpty());
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("本公司全部通知")));
    EXPECT_FALSE(m_client->noticeDesk().pushedNoticeCard().isVisible()) << "no card window besides the notification";

    // The left link: more news in the console.
    m_server.invokeAction(notice.id, QStringLiteral("left"));
    EXPECT_TRUE(waitFor(
        [this] {
            return js(QStringLiteral("document.getElementById('log').textContent"))
                .contains(QStringLiteral("Top_MoreNews()"));
        },
        10000));
}

TEST_F(AlertsAsNotifications, AConversationsOpenRunsItsRowsCmsgWithTheExactId) {
    // An id with an apostrophe and a notice number of 3.
    js(QStringLiteral("movarivb.tishi(3); movarivb.xiaoxi_tishi('V\\'7', 'Ann', 'Paris', '3', 'hello there', '0'); "
                      "'ok'"));
    ASSERT_TRUE(waitForEvents([this] { return shown(QStringLiteral("hello there")) != nullptr; }, 10000));
    const RecordingNotificationServer::NotifyCall row = *shown(QStringLiteral("hello there"));
    EXPECT_TRUE(row.actions.contains(QStringLiteral("忽略")));
    m_server.invokeAction(row.id, QStringLiteral("default"));
    ASSERT_TRUE(waitFor([&] { return !js(QStringLiteral("String(window.lastCmsg || '')")).isEmpty(); }, 10000));
    // Opening the notification runs cmsg with the exact id and the row's number.
    EXPECT_EQ(js(QStringLiteral("window.lastCmsg")), QStringLiteral("[\"V'7\",3]"));
}

} // namespace
