/*
 * Checks how the tray icon model picks pictures and tooltips, cuts texts to byte limits, raises
 * and ends balloons and shows flash frames, and how the tray menu state names its entries. The
 * static choosers (presencePicture, balloonPicture, flashFrame, presenceToolTip, cutToBytes) are
 * tested alone. The model tests drive a TrayIconModel that reads a SharedState and a
 * ConsoleReadyFlag it holds by reference, so a test changes those fields to steer the model
 * between calls. The last test adds a TrayRefresh on a fake timer source, so refresh ticks happen
 * only when the test advances time.
 */
#include "system/TrayIconModel.h"
#include "core/Gbk.h"
#include "system/TrayMenuState.h"
#include "system/TrayRefresh.h"

#include "ConsoleReadyFlag.h"
#include "FakeTimerSource.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The line break used inside tooltips, between the name line, the account line and the statistics.
const QString CrLf = QStringLiteral("\r\n");

// One presence code with its expected results: the picture from presencePicture, which is empty
// when the code is unknown, and the picture balloonPicture gives with the network up.
struct PresenceCase {
    const char* code;
    std::optional<TrayPicture> picture;
    TrayPicture withBalloon;
};

// Gives each test a fresh state, console flag and model, so flags set in one test never reach
// another.
class TrayIconModelTest : public ::testing::Test {
protected:
    SharedState state;
    ConsoleReadyFlag console;
    // Declared after state and console so both exist before the model is built from them.
    TrayIconModel model{state, console};
};

} // namespace

// Only the exact codes "1", "2" and "0" map to pictures; "3", "" and "01" get none. Balloons fall
// back to Online for them and always use NetworkFailure when the first argument is true.
TEST(TrayPictureChoice, PresenceCodesPickTheirPicturesAndBalloonsFallBackToOnline) {
    const PresenceCase cases[] = {
        {"1", TrayPicture::Online, TrayPicture::Online},
        {"2", TrayPicture::Away, TrayPicture::Away},
        {"0", TrayPicture::Invisible, TrayPicture::Invisible},
        {"3", std::nullopt, TrayPicture::Online},
        {"", std::nullopt, TrayPicture::Online},
        {"01", std::nullopt, TrayPicture::Online},
    };
    for (const PresenceCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TrayIconModel::presencePicture(QString::fromLatin1(c.code)), c.picture);
        EXPECT_EQ(TrayIconModel::balloonPicture(false, QString::fromLatin1(c.code)), c.withBalloon);
        // The first argument alone decides here: every code gives NetworkFailure.
        EXPECT_EQ(TrayIconModel::balloonPicture(true, QString::fromLatin1(c.code)), TrayPicture::NetworkFailure);
    }
}

// Message frames go from Online to Blank with no tooltip. Call and WeChat frames show their own
// picture and go back to Online. A Call's tip appears only on the first frame, while a WeChat tip
// stays on both.
TEST(TrayPictureChoice, FlashFramesAlternateByKind) {
    struct Case {
        FlashKind kind;
        bool first;
        TrayPicture picture;
        QString tip;
    };
    const Case cases[] = {
        {FlashKind::Message, true, TrayPicture::Online, {}},
        {FlashKind::Message, false, TrayPicture::Blank, {}},
        {FlashKind::Call, true, TrayPicture::Call, QStringLiteral("您有新的来电，请注意回电!")},
        {FlashKind::Call, false, TrayPicture::Online, {}},
        {FlashKind::WeChat, true, TrayPicture::WeChat, QStringLiteral("收到微信粉丝消息")},
        {FlashKind::WeChat, false, TrayPicture::Online, QStringLiteral("收到微信粉丝消息")},
    };
    for (const Case& c : cases) {
        // Labels each case by kind and frame, e.g. kind 1 with the first frame traces as 3.
        SCOPED_TRACE(int(c.kind) * 2 + int(c.first));
        const TrayFrame frame = TrayIconModel::flashFrame(c.kind, c.first);
        EXPECT_EQ(frame.picture, c.picture);
        EXPECT_EQ(frame.toolTip, c.tip);
    }
}

// The tooltip is "MOVARI", the name and the state word, then the account and the statistics on
// their own lines. Empty name and account leave two spaces, and an unknown code such as "5" gives
// an empty tooltip.
TEST(TrayToolTip, PresenceToolTipHasNameStateAccountAndStatistics) {
    const QString stats = QStringLiteral("访客:3 对话:1 等待:0") + CrLf + QStringLiteral("在线:00:10:00");
    EXPECT_EQ(
        TrayIconModel::presenceToolTip(QStringLiteral("2"), QStringLiteral("小王"), QStringLiteral("1001"), stats),
        QStringLiteral("MOVARI 小王 离开") + CrLf + QStringLiteral("账号:1001") + CrLf + stats);
    EXPECT_TRUE(TrayIconModel::presenceToolTip(QStringLiteral("1"), {}, {}, {}).startsWith(u"MOVARI  在线"));
    EXPECT_TRUE(TrayIconModel::presenceToolTip(QStringLiteral("0"), {}, {}, {}).startsWith(u"MOVARI  隐身"));
    EXPECT_EQ(TrayIconModel::presenceToolTip(QStringLiteral("5"), QStringLiteral("x"), {}, {}), QString());
}

// ASCII costs one byte and each CJK character two, and a character that would overrun is dropped
// whole. With "a在线" and 4 bytes, "a在" uses 3 and "线" would need 5. The emoji takes one byte of the
// budget here, and its two UTF-16 units are kept or dropped together.
TEST(TrayToolTip, CutsByNarrowBytesWithoutSplittingACharacter) {
    struct Case {
        QString text;
        int bytes;
        QString expected;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const Case cases[] = {
        {QStringLiteral("MOVARI"), 127, QStringLiteral("MOVARI")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {QStringLiteral("a在线"), 3, QStringLiteral("a在")},
        {QStringLiteral("a在线"), 4, QStringLiteral("a在")}, // the second character needs two more bytes
        {QStringLiteral("a在线"), 5, QStringLiteral("a在线")},
        {QStringLiteral("ab") + emoji + QStringLiteral("c"), 3, QStringLiteral("ab") + emoji},
        {QStringLiteral("ab") + emoji, 2, QStringLiteral("ab")},
        {QString(), 10, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.bytes));
        EXPECT_EQ(TrayIconModel::cutToBytes(c.text, c.bytes), c.expected);
    }
}

// "MOVARI " takes 7 bytes and the 60 two-byte characters 120, so the name alone reaches 127. The
// bounds allow 126, for when a two-byte character would overrun by one.
TEST_F(TrayIconModelTest, LongPresenceToolTipIsCutTo127Bytes) {
    console.ready = true;
    model.setAgent(QString(60, QChar(0x5f20)), QStringLiteral("1001")); // 60 two-byte characters
    model.setOnlineStats(QStringLiteral("访客:3 对话:1 等待:0"));
    model.showPresence();
    EXPECT_LE(toGbk(model.toolTip()).size(), 127);
    EXPECT_GE(toGbk(model.toolTip()).size(), 126); // cut only as far as needed
    EXPECT_TRUE(model.toolTip().startsWith(u"MOVARI " + QString(60, QChar(0x5f20)).left(55)));
}

// Before the console is ready, showPresence still sets the picture but the tooltip stays at the
// bare "MOVARI " prefix. Each of the two showPresence calls emits changed once.
TEST_F(TrayIconModelTest, PresenceBeforeAndAfterTheConsoleIsReady) {
    QSignalSpy changed(&model, &TrayIconModel::changed);
    model.setPresence(QStringLiteral("2"));
    model.setAgent(QStringLiteral("小王"), QStringLiteral("1001"));
    model.showPresence();
    EXPECT_EQ(model.picture(), TrayPicture::Away);
    EXPECT_EQ(model.toolTip(), QStringLiteral("MOVARI "));

    console.ready = true;
    model.showPresence();
    EXPECT_EQ(model.toolTip(), QStringLiteral("MOVARI 小王 离开") + CrLf + QStringLiteral("账号:1001") + CrLf);
    EXPECT_EQ(changed.count(), 2);

    // An unknown presence leaves the icon as it is.
    model.setPresence(QStringLiteral("7"));
    model.showPresence();
    EXPECT_EQ(model.picture(), TrayPicture::Away);
    EXPECT_EQ(changed.count(), 2);
}

// While the console is marked unavailable, its tip replaces any presence tooltip but the picture
// still follows presence. Clearing the mark rebuilds the tooltip from the presence given
// meanwhile.
TEST_F(TrayIconModelTest, ConsoleUnavailableTooltipHoldsUntilCleared) {
    console.ready = true;
    model.setPresence(QStringLiteral("2"));
    model.setAgent(QStringLiteral("小王"), QStringLiteral("agent01"));
    model.setConsoleUnavailable(true);
    EXPECT_EQ(model.toolTip(), TrayIconModel::ConsoleUnavailableTip);
    EXPECT_EQ(model.picture(), TrayPicture::Away);
    // A presence refresh keeps saying so.
    model.setPresence(QStringLiteral("1"));
    model.showPresence();
    EXPECT_EQ(model.toolTip(), TrayIconModel::ConsoleUnavailableTip);
    model.setConsoleUnavailable(false);
    EXPECT_EQ(model.toolTip(), TrayIconModel::presenceToolTip(QStringLiteral("1"), QStringLiteral("小王"),
                                                              QStringLiteral("agent01"), QString()));
}

// Showing a balloon puts back the presence picture, here Invisible for "0", over the Call icon set
// just before. The balloon title becomes the tooltip.
TEST_F(TrayIconModelTest, BalloonSetsPictureAndTitleAsTooltip) {
    QSignalSpy balloons(&model, &TrayIconModel::balloonRequested);
    model.setPresence(QStringLiteral("0"));
    model.setIcon(TrayPicture::Call, QStringLiteral("x"));
    ASSERT_TRUE(model.showBalloon(
        {QStringLiteral("MOVARI"), QStringLiteral("当前网络连接正常!"), BalloonIcon::Information, 5000}));
    EXPECT_EQ(model.picture(), TrayPicture::Invisible);
    EXPECT_EQ(model.toolTip(), QStringLiteral("MOVARI"));
    EXPECT_TRUE(model.balloonUp());
    ASSERT_EQ(balloons.count(), 1);
    const auto balloon = balloons.at(0).at(0).value<TrayBalloon>();
    EXPECT_EQ(balloon.text, QStringLiteral("当前网络连接正常!"));
    EXPECT_EQ(balloon.icon, BalloonIcon::Information);
    EXPECT_EQ(balloon.timeoutMs, 5000);
}

// A startup balloon with the network failed requests no balloon, yet still shows the failure
// picture and the title.
TEST_F(TrayIconModelTest, BalloonWithEmptyTextOnlySetsIconAndTooltip) {
    QSignalSpy balloons(&model, &TrayIconModel::balloonRequested);
    state.network = NetworkState::Failed;
    model.showStartupBalloon();
    EXPECT_EQ(balloons.count(), 0);
    EXPECT_EQ(model.picture(), TrayPicture::NetworkFailure);
    EXPECT_EQ(model.toolTip(), QStringLiteral("MOVARI"));
    // Nothing is up that could end: the presence picture is not held back.
    EXPECT_FALSE(model.balloonUp());
}

// The title gets 63 bytes: 31 two-byte characters use 62, and a 32nd would need 64. The text gets
// 255 bytes, which holds 127 characters (254). The tooltip takes the whole title, since 40
// characters are only 80 bytes.
TEST_F(TrayIconModelTest, BalloonTextsAreCutToTheirFields) {
    QSignalSpy balloons(&model, &TrayIconModel::balloonRequested);
    model.showBalloon({QString(40, QChar(0x4e2d)), QString(200, QChar(0x6587)), BalloonIcon::None, 3000});
    ASSERT_EQ(balloons.count(), 1);
    const auto balloon = balloons.at(0).at(0).value<TrayBalloon>();
    EXPECT_EQ(balloon.title.size(), 31); // 63 bytes
    EXPECT_EQ(balloon.text.size(), 127); // 255 bytes
    EXPECT_EQ(model.toolTip().size(), 40);
}

// Once exit is requested, showBalloon returns false and emits nothing, even with the network
// failed. The test expects balloonUp to report true here.
TEST_F(TrayIconModelTest, NoBalloonAndNoIconChangeOnceExitWasRequested) {
    QSignalSpy balloons(&model, &TrayIconModel::balloonRequested);
    QSignalSpy changed(&model, &TrayIconModel::changed);
    state.exitRequested = true;
    state.network = NetworkState::Failed;
    EXPECT_FALSE(model.showBalloon(TrayIconModel::hideToTrayBalloon()));
    EXPECT_EQ(balloons.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model.balloonUp());
}

// The fixed balloon used when the window hides to the tray: a five-second information balloon.
TEST_F(TrayIconModelTest, HideToTrayBalloonTexts) {
    const TrayBalloon balloon = TrayIconModel::hideToTrayBalloon();
    EXPECT_EQ(balloon.title, QStringLiteral("MOVARI"));
    EXPECT_EQ(balloon.text, QStringLiteral("最小化继续运行中,单击图标或F8打开!"));
    EXPECT_EQ(balloon.icon, BalloonIcon::Information);
    EXPECT_EQ(balloon.timeoutMs, 5000);
}

// A flash that is shown returns true. A failed network or quitting makes showFlash return false
// and leaves the last frame, Blank, in place.
TEST_F(TrayIconModelTest, FlashIsNotShownWhileTheNetworkIsDownOrWhenQuitting) {
    EXPECT_TRUE(model.showFlash(FlashKind::Message, false));
    EXPECT_EQ(model.picture(), TrayPicture::Blank);

    state.network = NetworkState::Failed;
    EXPECT_FALSE(model.showFlash(FlashKind::Call, true));
    EXPECT_EQ(model.picture(), TrayPicture::Blank);

    state.network = NetworkState::Unknown;
    state.quitting = true;
    EXPECT_FALSE(model.showFlash(FlashKind::WeChat, true));
    EXPECT_EQ(model.picture(), TrayPicture::Blank);
}

// Ending a balloon with the network down shows the failure picture. A timeout and a click give
// different tips, and quitting brings back Online with the bare title. Every ending clears
// balloonUp and emits balloonEnded once with the way it ended.
TEST_F(TrayIconModelTest, BalloonEndWithTheNetworkDownShowsTheFailureTip) {
    struct Case {
        BalloonEnd end;
        bool networkDown;
        bool quitting;
        TrayPicture picture;
        QString tip;
    };
    const Case cases[] = {
        {BalloonEnd::TimedOut, true, false, TrayPicture::NetworkFailure,
         QStringLiteral("MOVARI提示您：当前网络异常,请查看修复!")},
        {BalloonEnd::Clicked, true, false, TrayPicture::NetworkFailure,
         QStringLiteral("MOVARI提示您：网络异常,MOVARI已掉线!")},
        {BalloonEnd::Clicked, true, true, TrayPicture::Online, QStringLiteral("MOVARI")},
        {BalloonEnd::TimedOut, false, false, TrayPicture::Online, QStringLiteral("MOVARI")},
    };
    for (const Case& c : cases) {
        // Labels the case by end kind, network and quitting, e.g. Clicked, down and quitting
        // traces as int(Clicked)*4 + 3.
        SCOPED_TRACE(int(c.end) * 4 + c.networkDown * 2 + c.quitting);
        // Fresh objects per case, so one case's balloon never carries into the next.
        SharedState s;
        ConsoleReadyFlag console;
        TrayIconModel m(s, console);
        m.showStartupBalloon();
        // Set after the startup balloon, so only endBalloon sees the failure or quitting.
        s.network = c.networkDown ? NetworkState::Failed : NetworkState::Unknown;
        s.quitting = c.quitting;
        QSignalSpy ended(&m, &TrayIconModel::balloonEnded);
        m.endBalloon(c.end);
        EXPECT_FALSE(m.balloonUp());
        EXPECT_EQ(m.picture(), c.picture);
        EXPECT_EQ(m.toolTip(), c.tip);
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(0).value<BalloonEnd>(), c.end);
    }
}

// The numbers 1 to 12 are taken and name both entries. Anything else, such as "13", "0", "" or
// "F5", is refused and leaves the default captions, where the open entry reads "F 8".
TEST(TrayMenuState, HotKeyNumberRenamesTheEntries) {
    struct Case {
        const char* number;
        bool taken;
        QString open;
        QString hotKey;
    };
    const Case cases[] = {
        {"8", true, QStringLiteral("打开主窗体(F8)"), QStringLiteral("启用F8热键")},
        {"12", true, QStringLiteral("打开主窗体(F12)"), QStringLiteral("启用F12热键")},
        {"1", true, QStringLiteral("打开主窗体(F1)"), QStringLiteral("启用F1热键")},
        {"13", false, QStringLiteral("打开主窗体(F 8)"), QStringLiteral("启用F8热键")},
        {"0", false, QStringLiteral("打开主窗体(F 8)"), QStringLiteral("启用F8热键")},
        {"", false, QStringLiteral("打开主窗体(F 8)"), QStringLiteral("启用F8热键")},
        {"F5", false, QStringLiteral("打开主窗体(F 8)"), QStringLiteral("启用F8热键")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        TrayMenuState menu;
        EXPECT_EQ(menu.setHotKeyNumber(QString::fromLatin1(c.number)), c.taken);
        EXPECT_EQ(menu.openWindowCaption(), c.open);
        EXPECT_EQ(menu.hotKeyCaption(), c.hotKey);
    }
}

// A key this desktop cannot hold is marked on the entry, whichever key the page names before or after.
TEST(TrayMenuState, AHotKeyThatCannotBeHeldIsMarkedOnItsEntry) {
    TrayMenuState menu;
    menu.setHotKeyUnavailable(true);
    // Marking twice still shows the mark only once.
    menu.setHotKeyUnavailable(true);
    EXPECT_EQ(menu.hotKeyCaption(), QStringLiteral("启用F8热键(不可用)"));
    menu.setHotKeyNumber(QStringLiteral("9"));
    EXPECT_EQ(menu.hotKeyCaption(), QStringLiteral("启用F9热键(不可用)"));
    menu.setHotKeyUnavailable(false);
    EXPECT_EQ(menu.hotKeyCaption(), QStringLiteral("启用F9热键"));
}

// The leave time renames both idle entries and also turns the default "切换" wording into "自动".
// Alert mode 4 is taken while 5 and 0 are refused and leave 4. Presence "0" is taken and "3" is
// refused.
TEST(TrayMenuState, LeaveTimeRenamesTheIdleEntriesAndOutOfRangeReportsChangeNothing) {
    TrayMenuState menu;
    EXPECT_EQ(menu.idleAwayCaption(), QStringLiteral("5分钟无动作切换离开"));
    menu.setLeaveMinutes(QStringLiteral("10"));
    EXPECT_EQ(menu.idleAwayCaption(), QStringLiteral("10分钟无动作自动离开"));
    EXPECT_EQ(menu.idleInvisibleCaption(), QStringLiteral("10分钟无动作自动隐身"));

    EXPECT_TRUE(menu.setAlertMode(4));
    EXPECT_FALSE(menu.setAlertMode(5));
    EXPECT_FALSE(menu.setAlertMode(0));
    EXPECT_EQ(menu.alertMode(), 4);
    EXPECT_TRUE(menu.setPresence(QStringLiteral("0")));
    EXPECT_FALSE(menu.setPresence(QStringLiteral("3")));
    EXPECT_EQ(menu.presence(), QStringLiteral("0"));
}

// The tooltip follows the online time while nothing else holds the tray, and
// comes back by itself after a balloon, a flash or a network failure.
TEST(TrayRefreshTest, TooltipFollowsTheOnlineTimeAndReturnsAfterWhatHeldIt) {
    FakeTimerSource timers;
    SharedState state;
    ConsoleReadyFlag console;
    TrayIconModel model{state, console};
    bool alertsHold = false;
    // The lambda tells the refresh whether alerts hold the tray; flipping alertsHold lets the test
    // hand the tray to a flash and back.
    TrayRefresh refresh{timers, model, state, [&] { return alertsHold; }};
    model.setAgent(QStringLiteral("小王"), QStringLiteral("agent01"));
    console.ready = true;
    // Started after the agent and console flag are set, so the first tick can build a full
    // presence tooltip.
    refresh.start();

    const auto statsAt = [&](const char* time) {
        model.setOnlineStats(QStringLiteral("访客:1 对话:0 等待:0\r\n") + QString::fromUtf8(time));
    };
    const auto tipEndsWith = [&](const char* time) { return model.toolTip().endsWith(QString::fromUtf8(time)); };

    statsAt("00分01秒");
    // Each interval rebuilds the tooltip from the latest statistics.
    timers.advance(TrayRefresh::IntervalMs);
    EXPECT_TRUE(model.toolTip().startsWith(QStringLiteral("MOVARI 小王 在线")));
    EXPECT_TRUE(tipEndsWith("00分01秒"));

    // A balloon's title holds the tooltip until the balloon ends.
    model.showBalloon({QStringLiteral("MOVARI"), QStringLiteral("来自 本地 的访客"), BalloonIcon::Information, 5000});
    statsAt("00分02秒");
    timers.advance(TrayRefresh::IntervalMs);
    EXPECT_EQ(model.toolTip(), QStringLiteral("MOVARI"));
    model.endBalloon(BalloonEnd::TimedOut);
    timers.advance(TrayRefresh::IntervalMs);
    EXPECT_TRUE(tipEndsWith("00分02秒"));

    // A flash owns the tray: its frames are not overwritten.
    alertsHold = true;
    model.showFlash(FlashKind::Call, true);
    statsAt("00分03秒");
    // Five ticks while alerts hold leave the Call frame in place; the first tick after release
    // brings back Online with the newest time.
    timers.advance(5 * TrayRefresh::IntervalMs);
    EXPECT_EQ(model.picture(), TrayPicture::Call);
    alertsHold = false;
    timers.advance(TrayRefresh::IntervalMs);
    EXPECT_EQ(model.picture(), TrayPicture::Online);
    EXPECT_TRUE(tipEndsWith("00分03秒"));

    // The network failure picture stays while the network is down.
    state.network = NetworkState::Failed;
    model.setIcon(TrayPicture::NetworkFailure, TrayIconModel::NetworkFailureTip);
    // Ticks keep the failure picture while the network is Failed; the first tick after it leaves
    // that state shows Online again.
    timers.advance(4 * TrayRefresh::IntervalMs);
    EXPECT_EQ(model.picture(), TrayPicture::NetworkFailure);
    state.network = NetworkState::Unknown;
    timers.advance(TrayRefresh::IntervalMs);
    EXPECT_EQ(model.picture(), TrayPicture::Online);

    // Once stopped, nothing changes.
    refresh.stop();
    statsAt("00分09秒");
    timers.advance(4 * TrayRefresh::IntervalMs);
    EXPECT_TRUE(tipEndsWith("00分03秒"));
}
