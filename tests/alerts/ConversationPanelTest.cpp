/*
 * Drives ConversationPanel with the fixture as its PanelSurroundings, recording each callback in a
 * counter or list and stepping the pointer watch by hand through a FakeTimerSource. Static helpers
 * for count text, row lines, source parsing, height and placement are checked directly; the rest
 * goes through addOrUpdate, click, removeByName, open, ignoreAll and clear, with effects read back
 * from the recordings. screenArea returns the screen field for any point, so a test can shrink it
 * before adding rows, and the panel is declared after every field it reports to so they exist when
 * it is built.
 */
#include "alerts/ConversationPanel.h"

#include "FakeTimerSource.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class ConversationPanelTest : public ::testing::Test, public PanelSurroundings {
protected:
    FakeTimerSource timers;
    QStringList scripts;
    int flashStops = 0;
    int windowShown = 0;
    int tipBlinkStops = 0;
    int tipsClosed = 0;
    std::vector<QRect> shownAt;
    int hides = 0;
    QStringList tipFaces;
    // Tests move pointerAt between timer steps; pointer() reads it afresh on each call, which is
    // how the watch sees the move.
    QPoint pointerAt{1900, 1070};
    QRect screen{0, 0, 1920, 1080};

    ConversationPanel panel{timers, *this};

    void runScript(const QString& s) override { scripts << s; }
    void stopFlash() override { ++flashStops; }
    void showMainWindow() override { ++windowShown; }
    void stopTipBlink() override { ++tipBlinkStops; }
    void closeTip() override { ++tipsClosed; }
    void showPanelAt(const QRect& r) override { shownAt.push_back(r); }
    void hidePanelView() override { ++hides; }
    void hideTipFaces() override { tipFaces << "hidden"; }
    void showTipReminder() override { tipFaces << "reminder"; }
    QPoint pointer() override { return pointerAt; }
    QRect screenArea(const QPoint&) override { return screen; }
    void panelChanged() override {}
    // Builds a notice with the fixed address "广州" and last field "0"; the source defaults to "1",
    // the one whose name line shows the address.
    static ConversationNotice notice(const QString& id, const QString& name, const QString& text,
                                     const QString& source = QStringLiteral("1")) {
        return {id, name, QStringLiteral("广州"), source, text, QStringLiteral("0")};
    }
};

} // namespace

// Counts under 10 get a leading space so the text is always two characters, and anything past 99
// is capped at "99", as 100 and 250 show.
TEST_F(ConversationPanelTest, CountText) {
    const std::vector<std::pair<int, QString>> cases = {{1, " 1"},  {9, " 9"},   {10, "10"},
                                                        {99, "99"}, {100, "99"}, {250, "99"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ConversationPanel::countText(count), text) << count;
}

// Only the source-1 row adds its address in brackets; an empty text becomes the placeholder for
// non-text messages while whitespace-only text is kept as is. sourceOf trims its input, and a
// value it does not take, such as "9", becomes 2.
TEST_F(ConversationPanelTest, RowLines) {
    ConversationRow visitor{"7", "Ann", "Paris", 1, "", 1};
    EXPECT_EQ(ConversationPanel::nameLine(visitor), QStringLiteral(" Ann(Paris)"));
    EXPECT_EQ(ConversationPanel::contentLine(visitor), QStringLiteral(" 表情/图片/文件"));
    ConversationRow other{"8", "Bob", "Rome", 2, "  ", 1};
    EXPECT_EQ(ConversationPanel::nameLine(other), QStringLiteral(" Bob"));
    EXPECT_EQ(ConversationPanel::contentLine(other), QStringLiteral("   "));
    ConversationRow follower{"o1", "Cy", "", 3, "hi", 1};
    EXPECT_EQ(ConversationPanel::nameLine(follower), QStringLiteral(" Cy"));
    EXPECT_EQ(ConversationPanel::contentLine(follower), QStringLiteral(" hi"));
    EXPECT_EQ(ConversationPanel::sourceOf(" 3 "), 3);
    EXPECT_EQ(ConversationPanel::sourceOf("9"), 2);
}

// Rows match on trimmed name, so " Ann " updates "Ann": one add plus nine updates gives count 10,
// the id and text take the latest notice, and the row keeps its first place ahead of Bob.
TEST_F(ConversationPanelTest, SameNameUpdatesItsRow) {
    panel.addOrUpdate(notice("1", "Ann", "first"));
    panel.addOrUpdate(notice("2", "Bob", "other"));
    for (int i = 0; i < 9; ++i)
        panel.addOrUpdate(notice("1b", " Ann ", "again"));
    ASSERT_EQ(panel.rows().size(), 2u);
    const ConversationRow& ann = panel.rows()[0];
    EXPECT_EQ(ann.count, 10);
    EXPECT_EQ(ann.text, QStringLiteral("again"));
    EXPECT_EQ(ann.id, QStringLiteral("1b"));
    EXPECT_EQ(ann.address, QStringLiteral("广州"));
    EXPECT_EQ(ConversationPanel::countText(ann.count), QStringLiteral("10"));
}

// With the height rule in the comment below, four rows need 113 + 141 + 35 = 289 px and five need
// 336, more than the 300 px screen, so the fifth to tenth new rows are refused with false.
TEST_F(ConversationPanelTest, RowsStopWhenThePanelWouldLeaveTheScreen) {
    screen = QRect(0, 0, 1024, 300);
    int added = 0;
    for (int i = 0; i < 10; ++i)
        added += panel.addOrUpdate(notice(QString::number(i), QStringLiteral("v%1").arg(i), "x")) ? 1 : 0;
    // 113 + 47 (n - 1) + 35 <= 300 holds up to four rows.
    EXPECT_EQ(added, 4);
    EXPECT_EQ(panel.rows().size(), 4u);
    // An existing conversation still counts up.
    EXPECT_TRUE(panel.addOrUpdate(notice("0", "v0", "y")));
}

// Each case adds one row and clicks it; the clear-sound script runs before the open script, and
// the click empties the panel, so every case shows the window once and stops the flash once.
// Non-numeric ids are quoted and escaped so each stays a single string argument; the last case
// also shows an unknown source "7" becoming 2 and "<" written as \x3C.
TEST_F(ConversationPanelTest, ClickOpensTheConversationWithItsExactId) {
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        // A number of sources 1 and 2 goes bare, as the page compares ids as numbers.
        {"1042", "1", "cmsg(1042,1)"},
        {"20231", "2", "cmsg(20231,2)"},
        {"0", "1", "cmsg(0,1)"},
        // Source 3 always quotes.
        {"1042", "3", "cmsg('1042',3)"},
        // Not a plain number: a leading zero (octal in script), too many
        // digits for a double, a sign or spaces, or no digits.
        {"0123", "1", "cmsg('0123',1)"},
        {"1234567890123456", "1", "cmsg('1234567890123456',1)"},
        {"-5", "2", "cmsg('-5',2)"},
        {" 12", "1", "cmsg(' 12',1)"},
        {"", "1", "cmsg('',1)"},
        {"12);alert(1", "1", "cmsg('12);alert(1',1)"},
        {"o'Neil\\x", "3", "cmsg('o\\'Neil\\\\x',3)"},
        {"a\nb\r\"c", "2", "cmsg('a\\nb\\r\"c',2)"},
        {"</script>", "7", "cmsg('\\x3C/script>',2)"},
    };
    for (const auto& [id, source, script] : cases) {
        scripts.clear();
        panel.addOrUpdate(notice(id, "n" + id, "t", source));
        panel.click(0);
        EXPECT_EQ(scripts, (QStringList{"mvclient.clear_sound()", script})) << id.toStdString();
        EXPECT_TRUE(panel.isEmpty());
    }
    EXPECT_EQ(windowShown, int(cases.size()));
    EXPECT_EQ(flashStops, int(cases.size())) << "the last row going stops the flash";
}

// Removing the middle row leaves the others in order and stops no flash while rows remain. The
// first removeByName after a click is skipped whatever it names; later ones match the trimmed
// name, an unknown name changes nothing, and removing the last row stops the flash once.
TEST_F(ConversationPanelTest, ClickRemovesOnlyItsRowAndTheNextRemovalIsIgnored) {
    panel.addOrUpdate(notice("1", "Ann", "a"));
    panel.addOrUpdate(notice("2", "Bob", "b"));
    panel.addOrUpdate(notice("3", "Cy", "c"));
    panel.click(1);
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(panel.rows()[1].name, QStringLiteral("Cy"));
    EXPECT_EQ(flashStops, 0);

    // The console's removal after the click is ignored once, whatever it names.
    panel.removeByName(QStringLiteral("Cy"));
    EXPECT_EQ(panel.rows().size(), 2u);
    panel.removeByName(QStringLiteral(" Cy "));
    ASSERT_EQ(panel.rows().size(), 1u);
    panel.removeByName(QStringLiteral("nobody"));
    EXPECT_EQ(panel.rows().size(), 1u);
    panel.removeByName(QStringLiteral("Ann"));
    EXPECT_TRUE(panel.isEmpty());
    EXPECT_EQ(flashStops, 1);
}

// ignoreAll empties and closes the panel, runs only the clear-sound script, and stops the flash
// and closes the tip once each; clear() empties it too.
TEST_F(ConversationPanelTest, IgnoreAllAndClear) {
    panel.addOrUpdate(notice("1", "Ann", "a"));
    panel.addOrUpdate(notice("2", "Bob", "b"));
    panel.open(pointerAt);
    panel.ignoreAll();
    EXPECT_TRUE(panel.isEmpty());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(scripts, QStringList{"mvclient.clear_sound()"});
    EXPECT_EQ(flashStops, 1);
    EXPECT_EQ(tipsClosed, 1);
    panel.addOrUpdate(notice("3", "Cy", "c"));
    panel.clear();
    EXPECT_TRUE(panel.isEmpty());
}

// open does nothing while there are no rows. With three rows the panel is Width by heightFor(3),
// inside the screen and above a pointer at the bottom right; for an icon near the top left placeAt
// puts it below, still on screen.
TEST_F(ConversationPanelTest, OpensInsideTheScreenNearTheTrayIcon) {
    panel.open(pointerAt);
    EXPECT_FALSE(panel.isOpen()) << "no rows, no panel";
    for (int i = 0; i < 3; ++i)
        panel.addOrUpdate(notice(QString::number(i), QStringLiteral("v%1").arg(i), "x"));
    panel.open(pointerAt);
    ASSERT_TRUE(panel.isOpen());
    const QRect r = panel.place();
    EXPECT_EQ(r.size(), QSize(ConversationPanel::Width, ConversationPanel::heightFor(3)));
    EXPECT_TRUE(screen.contains(r));
    EXPECT_LT(r.bottom(), pointerAt.y());

    // A tray at the top left: below the icon, still inside.
    const QRect top = ConversationPanel::placeAt(QPoint(5, 5), r.size(), screen);
    EXPECT_TRUE(screen.contains(top));
    EXPECT_GT(top.top(), 5);
}

// The watch checks once a second: with the pointer 11 px off the icon the panel is still open at
// 999 ms and hidden at 1000. Inside the panel it stays open for 5000 ms; on its top-left corner,
// which counts as outside, it hides within 200 ms. Each open hides the tip faces and each close
// brings the reminder back, giving the four entries in order.
TEST_F(ConversationPanelTest, PointerWatchHidesThePanel) {
    panel.addOrUpdate(notice("1", "Ann", "a"));
    // Moving away from the icon without entering the panel: hidden at the next second.
    panel.open(pointerAt);
    pointerAt += QPoint(0, -11);
    timers.advance(999);
    EXPECT_TRUE(panel.isOpen());
    timers.advance(1);
    EXPECT_FALSE(panel.isOpen());

    // Inside the panel it stays, however long; leaving it hides it.
    pointerAt = QPoint(1900, 1070);
    panel.open(pointerAt);
    pointerAt = panel.place().center();
    timers.advance(5000);
    EXPECT_TRUE(panel.isOpen());
    pointerAt = panel.place().topLeft(); // the border is not inside
    timers.advance(200);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(hides, 2);
    // The tip window steps aside while the panel is up and its reminder comes back after.
    EXPECT_EQ(tipFaces, (QStringList{"hidden", "reminder", "hidden", "reminder"}));
}
