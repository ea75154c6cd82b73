/*
 * Drives TipWindow through TipSurroundings recorded by the fixture, with a FakeTimerSource so
 * fades, the stay of an event tip and the reminder's blinking are stepped in milliseconds. Event
 * tips and reminders share one window: opening either replaces the other, and a click on each
 * target runs a fixed sequence of callbacks and closes it. screenAt returns the screen field for
 * any point, so placement can be checked as plain numbers.
 */
#include "alerts/TipWindow.h"

#include "FakeTimerSource.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class TipWindowTest : public ::testing::Test, public TipSurroundings {
protected:
    FakeTimerSource timers;
    QPoint pointerAt{10, 10};
    QRect screen{0, 0, 1920, 1080};
    std::vector<QRect> shown;
    int hides = 0;
    QStringList calls;

    TipWindow tip{timers, *this};

    void showTipAt(const QRect& r) override { shown.push_back(r); }
    void hideTipView() override { ++hides; }
    QPoint pointer() override { return pointerAt; }
    QRect screenAt(const QPoint&) override { return screen; }
    void runScript(const QString& s) override { calls << s; }
    void popUpConsole() override { calls << "popUp"; }
    void stopFlash() override { calls << "stopFlash"; }
    void clearPanel() override { calls << "clearPanel"; }
    void resetAlertCount() override { calls << "resetCount"; }
    void setTipAlpha(int) override {}
    void tipChanged() override {}
};

} // namespace

// The event tip is 207 by 54 placed 8 px from the right and 35 from the bottom, at 1705, 991.
// Fading in reaches 255 at 64 ms and not at 63; it is still fully shown at 6964 ms and gone by
// 7064, with one hide and no reminder.
TEST_F(TipWindowTest, EventTipFadesInStaysAndFadesOutAfterSevenSeconds) {
    tip.openEvent(TipPicture::Call, QStringLiteral("有1个新电话！"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QRect(1920 - 207 - 8, 1080 - 54 - 35, 207, 54)) << "bottom right of the screen";
    EXPECT_EQ(tip.face(), TipWindow::Face::Event);
    EXPECT_EQ(tip.alpha(), 0);
    timers.advance(63);
    EXPECT_LT(tip.alpha(), 255);
    timers.advance(1);
    EXPECT_EQ(tip.alpha(), 255);
    timers.advance(6900);
    EXPECT_TRUE(tip.onScreen());
    EXPECT_EQ(tip.alpha(), 255);
    timers.advance(36 + 64);
    EXPECT_FALSE(tip.onScreen());
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(tip.reminderUp());
}

TEST_F(TipWindowTest, WeChatPictureGivesTheWeChatFace) {
    tip.openEvent(TipPicture::WeChat, QStringLiteral("收到微信粉丝消息"));
    EXPECT_EQ(tip.face(), TipWindow::Face::WeChat);
}

// The nickname gets a fixed prefix and the count is kept. Blinking runs on 6000 ms steps: shown at
// 6100, faded out at 12100, back at full alpha at 18100, out again at 24100, while reminderUp
// stays true throughout.
TEST_F(TipWindowTest, ReminderBlinksWhileThePointerStaysAway) {
    tip.openReminder(3, QStringLiteral("小王"));
    EXPECT_EQ(tip.nickname(), QStringLiteral("MOVARI昵称：小王"));
    EXPECT_EQ(tip.count(), 3);
    EXPECT_EQ(tip.place().size(), TipWindow::ReminderSize);
    EXPECT_TRUE(tip.reminderUp());
    // Shown, then faded out at the second blink tick, back at the third.
    timers.advance(6000 + 100);
    EXPECT_TRUE(tip.onScreen());
    timers.advance(6000);
    EXPECT_FALSE(tip.onScreen());
    timers.advance(6000);
    EXPECT_TRUE(tip.onScreen());
    EXPECT_EQ(tip.alpha(), 255);
    timers.advance(6000);
    EXPECT_FALSE(tip.onScreen());
    EXPECT_TRUE(tip.reminderUp());
}

// With the pointer on the reminder, blinking stops and it stays at full alpha however long; 50 ms
// after the pointer leaves, blinking resumes and the next step fades it out.
TEST_F(TipWindowTest, PointingAtTheReminderKeepsItShown) {
    tip.openReminder(1, QStringLiteral("a"));
    timers.advance(100);
    pointerAt = tip.place().center();
    timers.advance(30000);
    EXPECT_TRUE(tip.onScreen());
    EXPECT_EQ(tip.alpha(), 255);
    EXPECT_FALSE(tip.reminderBlinking());
    // Leaving it: blinking starts again with a fade-out.
    pointerAt = QPoint(10, 10);
    timers.advance(50);
    EXPECT_TRUE(tip.reminderBlinking());
    timers.advance(6000 + 100);
    EXPECT_FALSE(tip.onScreen());
}

// Each case reopens a reminder first. Every target ends with the clear-sound script and leaves the
// tip closed and the reminder down; the body also clears the panel and stops the flash before
// popping up the console.
TEST_F(TipWindowTest, Clicks) {
    struct Case {
        TipWindow::Target target;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        {TipWindow::Target::Body, {"clearPanel", "stopFlash", "popUp", "mvclient.clear_sound()"}},
        {TipWindow::Target::NicknameOrCounter, {"popUp", "mvclient.clear_sound()"}},
        {TipWindow::Target::ReminderClose, {"resetCount", "mvclient.clear_sound()"}},
        {TipWindow::Target::EventClose, {"mvclient.clear_sound()"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        tip.openReminder(2, QStringLiteral("a"));
        tip.click(c.target);
        EXPECT_EQ(calls, c.calls) << int(c.target);
        EXPECT_FALSE(tip.isOpen());
        EXPECT_FALSE(tip.reminderUp());
    }
}

// The event tip takes over the reminder's window; after close() no timer shows it again in 20
// seconds, so showTipAt was called only once per open.
TEST_F(TipWindowTest, ANewTipReplacesTheOldOne) {
    tip.openReminder(2, QStringLiteral("a"));
    tip.openEvent(TipPicture::Visitor, QStringLiteral("有1个访客上线！"));
    EXPECT_FALSE(tip.reminderUp());
    EXPECT_EQ(tip.face(), TipWindow::Face::Event);
    EXPECT_EQ(tip.picture(), TipPicture::Visitor);
    tip.close();
    EXPECT_FALSE(tip.isOpen());
    timers.advance(20000);
    EXPECT_EQ(shown.size(), 2u);
}
