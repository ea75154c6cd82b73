/*
 * Drives AlertCenter through a fixture that is also the center's AlertSurroundings, so every
 * outward request the center makes lands in a recording field. These requests include page
 * scripts, warnings, flash frames, taskbar flashes, balloons, tip calls, conversation rows,
 * pop-ups and shakes. Every query the center makes reads a field a test can set before the call:
 * console ready, network down, mode, sound, visitor reminder, tip reminder and window state. Time
 * comes from a FakeTimerSource handed to the center at construction, and tests call advance() to
 * fire the 500 ms flash ticks one by one. Several-argument requests are recorded as one string
 * joined with '|', so a single comparison checks every argument.
 */
#include "alerts/AlertCenter.h"
#include "alerts/ConversationPanel.h"
#include "alerts/NoticeCard.h"

#include "FakeTimerSource.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace movari;

namespace {

// One showFlashFrame call: the picture kind and whether it was the first of the two alternating
// phases. The defaulted == lets a whole std::vector<Frame> be compared in one EXPECT_EQ.
struct Frame {
    AlertFlashKind kind;
    bool firstPhase;
    bool operator==(const Frame&) const = default;
};

// An alert center whose surroundings record what reached the page, the tray and the windows.
class AlertCenterTest : public ::testing::Test, public AlertSurroundings {
protected:
    // The clock the center's flash timer runs on; nothing fires until a test calls advance().
    FakeTimerSource timers;
    // Answers to the center's queries. ready starts true, so menu changes reach the page unless a
    // test clears it. mode 0 and sound off are the starting menu state.
    bool ready = true;
    bool networkFailed = false;
    int mode = 0;
    bool sound = false;
    bool visitorReminder = true;
    // tipSixSeconds also makes tipReminderUp() true (see below), so setting it alone turns on both
    // reminder queries.
    bool tipSixSeconds = false;
    bool tipReminder = false;
    PopUpWindowState window;

    // What reached the surroundings, each list in call order.
    QStringList scripts;
    QStringList warnings;
    std::vector<Frame> frames;
    int taskbarFlashes = 0;
    int presenceIcons = 0;
    QStringList balloons;
    std::vector<int> tipCounts;
    QStringList tipsOpened;
    int tipsClosed = 0;
    std::vector<ConversationNotice> rows;
    std::vector<PopUpAction> popUps;
    int shakes = 0;

    // Declared after every field it reads or writes, because members initialise in declaration
    // order and the center is built with timers and *this.
    AlertCenter alerts{timers, *this};

    PopUpWindowState windowState() override { return window; }
    void popUpWindow(PopUpAction a) override { popUps.push_back(a); }
    void shakeWindow() override { ++shakes; }
    // Title, text and duration joined as 'title|text|ms', e.g. a 10000 ms warning ends in
    // '|10000'.
    void showTimedWarning(const QString& title, const QString& text, int ms) override {
        warnings << QStringLiteral("%1|%2|%3").arg(title, text).arg(ms);
    }
    void runScript(const QString& s) override { scripts << s; }
    bool consoleReady() override { return ready; }
    bool networkDown() override { return networkFailed; }
    int alertMode() override { return mode; }
    // Menu ticks only change the recorded state, so later queries see what the center chose.
    void checkAlertMode(int m) override { mode = m; }
    bool soundOn() override { return sound; }
    void checkSound(bool on) override { sound = on; }
    bool visitorReminderOn() override { return visitorReminder; }
    void showFlashFrame(AlertFlashKind k, bool first) override { frames.push_back({k, first}); }
    void flashTaskbarButton() override { ++taskbarFlashes; }
    void showPresenceIcon() override { ++presenceIcons; }
    void showBalloon(const QString& title, const QString& text, int ms) override {
        balloons << QStringLiteral("%1|%2|%3").arg(title, text).arg(ms);
    }
    // A six-second reminder counts as a reminder being up as well.
    bool tipReminderUp() override { return tipReminder || tipSixSeconds; }
    bool tipReminderSixSecondsUp() override { return tipSixSeconds; }
    void showTipCount(int n) override { tipCounts.push_back(n); }
    // Recorded as 'style|picture|text' with the TipPicture cast to int; in
    // TipOpensOrCountsWhileTheReminderIsUp, '1|3|…' is style 1 with the Call picture and '2|0|…'
    // is style 2 with none.
    void openTip(int style, TipPicture p, const QString& text) override {
        tipsOpened << QStringLiteral("%1|%2|%3").arg(style).arg(int(p)).arg(text);
    }
    void closeTip() override { ++tipsClosed; }
    void conversationRow(const ConversationNotice& n) override { rows.push_back(n); }
    // The remaining overrides satisfy the interface but record nothing; quitting() is always
    // false, so the center never sees a shutdown.
    void processPendingEvents() override {}
    void slideInIfEdgeHidden() override {}
    void confirmInConsole(const QString&, const QString&) override {}
    void showMessage(const QString&) override {}
    bool quitting() override { return false; }
    void resetConsoleOffset() override {}
    void closeNoticeAndTip() override {}
    void panelTextChanged(const QString&) override {}
    void removeConversationRow(const QString&, const QString&) override {}
    void openNotice(const QString&, const QString&) override {}
};

} // namespace

// setAlertMode(3) ticks mode 3. The values 0, 5 and -1 leave it at 3. setSound(1) turns sound on
// and setSound(2) turns it off. No script runs on either path, so values from the page are only
// mirrored in the menu.
TEST_F(AlertCenterTest, ModeAndSoundFromThePageOnlyTickTheMenu) {
    alerts.setAlertMode(3);
    EXPECT_EQ(mode, 3);
    for (int other : {0, 5, -1}) {
        alerts.setAlertMode(other);
        EXPECT_EQ(mode, 3) << other;
    }
    alerts.setSound(1);
    EXPECT_TRUE(sound);
    alerts.setSound(2);
    EXPECT_FALSE(sound);
    EXPECT_TRUE(scripts.isEmpty());
}

// With the console ready, each menu action updates the menu state and sends one script. The mode
// goes as cmessage(4). Sound starts off, so the first toggle turns it on and sends
// client_quiet(1), and the second turns it off and sends client_quiet(0).
TEST_F(AlertCenterTest, MenuChangesReachThePageOnceTheConsoleIsReady) {
    alerts.chooseAlertMode(4);
    alerts.toggleSound();
    alerts.toggleSound();
    EXPECT_EQ(mode, 4);
    EXPECT_FALSE(sound);
    EXPECT_EQ(scripts, (QStringList{"cmessage(4)", "client_quiet(1)", "client_quiet(0)"}));
    EXPECT_TRUE(warnings.isEmpty());
}

// With consoleReady false, both actions leave mode 0 and sound off, run no script, and each show
// the same 10000 ms timed warning, hence two identical entries.
TEST_F(AlertCenterTest, MenuChangesBeforeTheConsoleIsReadyAreRefused) {
    ready = false;
    alerts.chooseAlertMode(2);
    alerts.toggleSound();
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(sound);
    EXPECT_TRUE(scripts.isEmpty());
    const QString warning = QStringLiteral("修改失败|  \r\n 请在登录以后再进行修改!|10000");
    EXPECT_EQ(warnings, (QStringList{warning, warning}));
}

// For each kind, flashTray marks the flash requested and unread and turns tray refresh off. The
// first frame comes at 500 ms, and frames then alternate phase every 500 ms.
TEST_F(AlertCenterTest, FlashAlternatesFramesEvery500MsByKind) {
    struct Case {
        int kind;
        AlertFlashKind expected;
    };
    for (const Case& c :
         {Case{1, AlertFlashKind::Message}, Case{2, AlertFlashKind::Call}, Case{3, AlertFlashKind::WeChat}}) {
        frames.clear();
        alerts.flashTray(c.kind, QStringLiteral("0"));
        EXPECT_TRUE(alerts.flashRequested());
        EXPECT_TRUE(alerts.unreadPending());
        EXPECT_FALSE(alerts.trayRefreshOn());
        // One millisecond short of the first tick, so nothing has been shown yet.
        timers.advance(499);
        EXPECT_TRUE(frames.empty()) << c.kind;
        timers.advance(1);
        // Ticks at 500, 1000, 1500 and 2000 ms give four frames: first, second, first, second
        // phase.
        timers.advance(1500);
        EXPECT_EQ(frames, (std::vector<Frame>{
                              {c.expected, true}, {c.expected, false}, {c.expected, true}, {c.expected, false}}))
            << c.kind;
        // Ends this kind's timer so the next case starts without one running.
        alerts.stopFlash();
    }
    // Three kinds times four frames, with one taskbar flash per frame, gives 12.
    EXPECT_EQ(taskbarFlashes, 12);
}

// A message flash requested while a call flash runs takes over. The next two ticks show Message
// frames, starting again from the first phase.
TEST_F(AlertCenterTest, NewMessageFlashReplacesACallFlash) {
    alerts.flashTray(2, QStringLiteral("0"));
    timers.advance(500);
    alerts.flashTray(1, QStringLiteral("0"));
    EXPECT_EQ(alerts.flashKind(), AlertFlashKind::Message);
    frames.clear();
    timers.advance(1000);
    EXPECT_EQ(frames, (std::vector<Frame>{{AlertFlashKind::Message, true}, {AlertFlashKind::Message, false}}));
}

TEST_F(AlertCenterTest, KindZeroClearsTheMarksWithoutStoppingAFlash) {
    // While a flash is requested, a kind-0 call is ignored altogether.
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.flashTray(0, QStringLiteral("0"));
    EXPECT_TRUE(alerts.flashPending());
    EXPECT_TRUE(alerts.unreadPending());

    // Once the request is over (the window was restored), it clears the marks
    // and the flash timers are left as they are.
    alerts.stopFlash();
    // Start and stop a call flash so that no request is outstanding before the kind-0 call.
    alerts.flashTray(2, QStringLiteral("0"));
    alerts.stopFlash();
    alerts.flashTray(0, QStringLiteral("0"));
    EXPECT_FALSE(alerts.flashPending());
    EXPECT_FALSE(alerts.unreadPending());
    EXPECT_FALSE(alerts.flashing());
}

// While networkDown answers true, each tick shows nothing and keeps the first phase as the next
// one. Four ticks over 2000 ms produce no frame, and the first tick after the network returns
// shows the first-phase WeChat frame.
TEST_F(AlertCenterTest, NetworkDownHoldsTheFlashOnItsPhase) {
    alerts.flashTray(3, QStringLiteral("0"));
    networkFailed = true;
    timers.advance(2000);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(alerts.firstPhaseRunning());
    networkFailed = false;
    timers.advance(500);
    EXPECT_EQ(frames, (std::vector<Frame>{{AlertFlashKind::WeChat, true}}));
}

// stopFlash ends both the timer and the request, turns tray refresh back on and shows the presence
// icon once, and no frames follow.
TEST_F(AlertCenterTest, StopFlashGivesTheTrayBackUnlessABalloonWasAskedFor) {
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.stopFlash();
    EXPECT_FALSE(alerts.flashing());
    EXPECT_FALSE(alerts.flashRequested());
    EXPECT_TRUE(alerts.trayRefreshOn());
    EXPECT_EQ(presenceIcons, 1);
    timers.advance(2000);
    EXPECT_TRUE(frames.empty());

    // A balloon asked for after the flash keeps the tray for the balloon.
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.stopFlash();
    // A balloon asked for right after the stop takes the tray, so refresh goes off.
    alerts.showVisitorBalloon({"1", "3", "10.0.0.1", "http://site/"});
    EXPECT_FALSE(alerts.trayRefreshOn());
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.stopFlash();
    // After a further flash and stop, refresh stays off, and balloonAskedWhileIdle reads false.
    EXPECT_FALSE(alerts.trayRefreshOn());
    EXPECT_FALSE(alerts.balloonAskedWhileIdle());
}

// The six-second reminder is up, so every flashTray call reports a tip count. Only the first call
// raises it, to 2; the stacked call and the mode-4 call report 2 again.
TEST_F(AlertCenterTest, FlashCountsTheTipReminder) {
    tipSixSeconds = true;
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.flashTray(1, QStringLiteral("1")); // stacked: shown, not counted
    mode = 4;
    alerts.flashTray(1, QStringLiteral("0")); // tip and flash: not counted
    EXPECT_EQ(tipCounts, (std::vector<int>{2, 2, 2}));
}

// Request fields are presence, visitor, address and page. The balloon shows the address, the
// visitor number and then the page, with a 5000 ms duration, and the first field becomes the
// presence.
TEST_F(AlertCenterTest, VisitorBalloon) {
    alerts.showVisitorBalloon({"2", "5", "1.2.3.4", "http://shop/a"});
    EXPECT_EQ(balloons, QStringList{"MOVARI|来自 1.2.3.4 的访客 5 进入网站!\r\nhttp://shop/a|5000"});
    EXPECT_TRUE(alerts.balloonUp());
    EXPECT_EQ(alerts.presence(), QStringLiteral("2"));
    // One balloon at a time.
    alerts.showVisitorBalloon({"1", "6", "1.2.3.5", "http://shop/b"});
    EXPECT_EQ(balloons.size(), 1);
    // balloonEnded frees the tray, so the same request that was refused a moment ago now shows a
    // second balloon.
    alerts.balloonEnded();
    alerts.showVisitorBalloon({"1", "6", "1.2.3.5", "http://shop/b"});
    EXPECT_EQ(balloons.size(), 2);
}

// No balloon is shown while flashing, with the visitor reminder off, or with presence '3'. The
// flash case leaves balloonAskedWhileIdle false, while by the end it reads true although no
// balloon was shown.
TEST_F(AlertCenterTest, NoVisitorBalloonWhileFlashingOrSwitchedOffOrUnknownPresence) {
    alerts.flashTray(1, QStringLiteral("0"));
    alerts.showVisitorBalloon({"1", "5", "1.2.3.4", "u"});
    EXPECT_FALSE(alerts.balloonAskedWhileIdle());
    alerts.stopFlash();

    visitorReminder = false;
    alerts.showVisitorBalloon({"1", "5", "1.2.3.4", "u"});
    visitorReminder = true;
    alerts.showVisitorBalloon({"3", "5", "1.2.3.4", "u"});
    EXPECT_TRUE(balloons.isEmpty());
    EXPECT_FALSE(alerts.balloonUp());
    EXPECT_TRUE(alerts.balloonAskedWhileIdle());
}

// The picture is chosen from the whole text: only the listed phrasings match. A different count, a
// bare keyword or an empty text gives None.
TEST_F(AlertCenterTest, TipPictureByText) {
    const std::vector<std::pair<QString, TipPicture>> cases = {
        {"当前用户有新消息！", TipPicture::NewMessage},
        {"用户有新消息！", TipPicture::NewMessage},
        {"有1条新消息！", TipPicture::NewMessage},
        {"有1个访客上线！", TipPicture::Visitor},
        {"有1个新电话！", TipPicture::Call},
        {"收到微信粉丝消息", TipPicture::WeChat},
        {"微信", TipPicture::None},
        {"有2条新消息！", TipPicture::None},
        {"", TipPicture::None},
    };
    for (const auto& [text, picture] : cases)
        EXPECT_EQ(AlertCenter::tipPicture(text), picture) << text.toStdString();
}

// Each open closes the previous tip first, hence 2 closes for 2 opens. Style 2 opens with no
// picture even for a call text. With a reminder up, showTip opens nothing and raises the count to
// 2, then 3. clearAlerts puts the count back to 1.
TEST_F(AlertCenterTest, TipOpensOrCountsWhileTheReminderIsUp) {
    alerts.showTip(1, QStringLiteral("有1个新电话！"));
    alerts.showTip(2, QStringLiteral("有1个新电话！"));
    EXPECT_EQ(tipsOpened, (QStringList{"1|3|有1个新电话！", "2|0|有1个新电话！"}));
    EXPECT_EQ(tipsClosed, 2);
    tipReminder = true;
    alerts.showTip(1, QStringLiteral("x"));
    alerts.showTip(1, QStringLiteral("x"));
    EXPECT_EQ(tipsOpened.size(), 2);
    EXPECT_EQ(tipCounts, (std::vector<int>{2, 3}));
    alerts.clearAlerts();
    EXPECT_EQ(alerts.tipCount(), 1);
}

// Markup up to each '>' is dropped, and a '<' with no closing '>' stays. Text longer than 12
// characters keeps its first 11 and gains '..'. For example, 'a long message text here' becomes 'a
// long mess..' and a 13-digit string becomes 11 digits plus '..', while 12 digits pass unchanged.
// 'a > b' keeps only ' b'.
TEST_F(AlertCenterTest, MessageTextCleaning) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"hello", "hello"},
        {"<span style=\"color:#ff0000\">hi there</span>", "hi there"},
        {"<span style=\"color:#ff0000\">a long message text here</span>", "a long mess.."},
        {"<p style='color:#333'>x<b>y</b>z</p>", "xyz"},
        {"<b>bold</b> text", "bold text"},
        {"a > b", " b"},
        {"x<y", "x<y"},
        {"123456789012", "123456789012"},
        {"1234567890123", "12345678901.."},
        {"<img src=a.gif>", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AlertCenter::cleanMessageText(in), out) << in.toStdString();
}

TEST_F(AlertCenterTest, PageTextReachesEveryWindowWithoutMarkup) {
    // What the page sends, and the words the agent must see.
    const std::vector<std::pair<QString, QString>> cases = {
        {"<span style=\"color:#ff0000\">你好</span>", "你好"},
        {"<span style='color:#333333;font-size:12px'>李女士</span>", "李女士"},
        {"<font color=\"#f00\"><b>北京</b></font>", "北京"},
        {"<p>上海<br/></p>", "上海"},
        {"<img src=\"face.gif\">", ""},
        {"<span style=\"color:#000\"></span>", ""},
        {"广州", "广州"},
        {"", ""},
    };
    // Gives the notice card a width of 12 per character, so its line breaking depends only on text
    // length.
    const auto width = [](const QString& s) { return int(s.size()) * 12; };
    for (const auto& [page, words] : cases) {
        const std::string at = page.toStdString();
        tipsOpened.clear();
        // Style 1 with text that matches no phrasing, so the entry is '1|0|' followed by the
        // cleaned words.
        alerts.showTip(1, page);
        ASSERT_EQ(tipsOpened.size(), 1) << at;
        EXPECT_EQ(tipsOpened[0], QStringLiteral("1|0|") + words) << at;

        rows.clear();
        // The page text goes in as name, address and text with current '0', so a row is added and
        // each field comes out cleaned.
        alerts.showConversation({"9", page, page, "1", page, "0"});
        ASSERT_EQ(rows.size(), 1u) << at;
        EXPECT_EQ(rows[0].name, words) << at;
        EXPECT_EQ(rows[0].address, words) << at;
        EXPECT_EQ(rows[0].text, words) << at;
        // The panel's name line: the address in brackets, none when it is empty.
        const ConversationRow row{"9", "李女士", rows[0].address, 1, rows[0].text, 1};
        EXPECT_EQ(ConversationPanel::nameLine(row),
                  words.isEmpty() ? QStringLiteral(" 李女士") : QStringLiteral(" 李女士(") + words + QLatin1Char(')'))
            << at;

        // The address, visitor and page fields are each cleaned before being placed in the balloon
        // sentence.
        const QString balloon = AlertCenter::visitorBalloonText({"1", page, page, page});
        EXPECT_EQ(balloon, QStringLiteral("来自 ") + words + QStringLiteral(" 的访客 ") + words +
                               QStringLiteral(" 进入网站!\r\n") + words)
            << at;

        NoticeAd ad;
        ad.title = page;
        ad.content = page;
        const NoticeCardContent card = NoticeCard::fromAd(ad, NoticeCard::SignInHeading, width);
        EXPECT_EQ(card.title, words) << at;
        EXPECT_EQ(card.lines[0].trimmed(), words) << at;
        EXPECT_EQ(NoticeCard::fromNewsPage(page, page, QUrl(), width).title, words) << at;
    }
    // A conversation from a visitor whose address the page left empty.
    rows.clear();
    // An empty address leaves the name line as a space and the name, with no brackets.
    alerts.showConversation({"5", "李女士", "", "1", "在吗", "0"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ConversationPanel::nameLine({"5", rows[0].name, rows[0].address, 1, rows[0].text, 1}),
              QStringLiteral(" 李女士"));
}

// In modes 1 and 2, a notice for the open conversation (current '1') adds no row. Mode 3 adds it,
// and mode 1 adds a notice with current '0'. Rows carry the cleaned text, and lastPanelText keeps
// the latest.
TEST_F(AlertCenterTest, ConversationEntryForTheOpenConversationOnlyInFlashModes) {
    const ConversationNotice notice{"7", "Ann", "Paris", "1", "<span style='color:#000'>hello</span>", "1"};
    for (int m : {1, 2}) {
        mode = m;
        alerts.showConversation(notice);
    }
    EXPECT_TRUE(rows.empty());
    mode = 3;
    alerts.showConversation(notice);
    mode = 1;
    ConversationNotice other = notice;
    other.current = QStringLiteral("0");
    alerts.showConversation(other);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, QStringLiteral("hello"));
    EXPECT_EQ(rows[0].id, QStringLiteral("7"));
    EXPECT_EQ(alerts.lastPanelText(), QStringLiteral("hello"));
}

// Seven window states, written in PopUpWindowState field order, each paired with the action
// popUpAction must choose. The index is printed on failure.
TEST_F(AlertCenterTest, PopUpAction) {
    struct Case {
        PopUpWindowState state;
        PopUpAction action;
    };
    const std::vector<Case> cases = {
        {{true, false, false, false, false}, PopUpAction::Nothing},
        {{false, false, false, false, false}, PopUpAction::BringToFront},
        {{true, false, false, true, false}, PopUpAction::BringToFront},
        {{true, false, false, false, true}, PopUpAction::BringToFront},
        {{false, true, false, false, false}, PopUpAction::ShowMaximised},
        {{true, true, false, false, false}, PopUpAction::Nothing},
        {{true, false, true, false, true}, PopUpAction::ShowMaximised},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(AlertCenter::popUpAction(cases[i].state), cases[i].action) << i;
}

// popUp, popUpWithReminder and shake each ask for a pop-up, and with the fixture's window all
// three get BringToFront. Only popUpWithReminder reports a tip count, raising it to 2; shake also
// shakes the window once.
TEST_F(AlertCenterTest, PopUpsAndShake) {
    tipSixSeconds = true;
    alerts.popUp();
    alerts.popUpWithReminder();
    EXPECT_EQ(tipCounts, std::vector<int>{2});
    alerts.shake();
    EXPECT_EQ(shakes, 1);
    EXPECT_EQ(popUps, (std::vector<PopUpAction>(3, PopUpAction::BringToFront)));
}

// Clearing mid-flash stops the timer, gives the tray back with the presence icon, closes the tip
// once and sends the page's clear-sound script. No frames follow in the next 2000 ms.
TEST_F(AlertCenterTest, ClearStopsEverythingAndClearsThePageSound) {
    alerts.flashTray(2, QStringLiteral("0"));
    timers.advance(500);
    alerts.clearAlerts();
    EXPECT_FALSE(alerts.flashing());
    EXPECT_TRUE(alerts.trayRefreshOn());
    EXPECT_GE(presenceIcons, 1);
    EXPECT_EQ(tipsClosed, 1);
    EXPECT_EQ(scripts, QStringList{"mvclient.clear_sound()"});
    frames.clear();
    timers.advance(2000);
    EXPECT_TRUE(frames.empty());
}
