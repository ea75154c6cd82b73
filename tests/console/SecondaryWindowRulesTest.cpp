/*
 * Checks the placement and routing rules for the client's secondary windows, then drives a
 * SecondaryClientObject against a recording host to see which operations each window's page can
 * reach. The first tests pass text placements and sizes through SecondaryWindowRules and compare
 * the geometry, replacement and closing-target results case by case. The last test builds one
 * object for each SecondaryKind, makes the same fixed series of page calls on each, and compares
 * the host's recorded lines with an expected list. Each table row carries its own name, which is
 * printed when that row fails.
 */
#include "console/SecondaryClientObject.h"
#include "console/SecondaryWindowRules.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Builds a WindowPlacement from three Latin-1 texts in the order top, width, height, so the tables
// can hold the texts as a page would pass them.
WindowPlacement place(const char* top, const char* width, const char* height) {
    return {QString::fromLatin1(top), QString::fromLatin1(width), QString::fromLatin1(height)};
}

} // namespace

TEST(SecondaryWindowRulesTest, EmptyTextsTakeTheDefaultsAndTheWindowIsCentredOnItsOpener) {
    // The opener is at left 1000 and top 2000, and is 12000 wide and 9000 high. For "all empty",
    // the default 10360 by 8098 window is centred across it, so its left is 1820, and its top is
    // 2000 plus a default 400. A given top of 100 gives 2000 + 100 = 2100, and a width of 6000
    // gives a left of 1000 + 3000 = 4000.
    const QRect main(1000, 2000, 12000, 9000);
    const struct {
        const char* name;
        WindowPlacement asked;
        // When this is true, an empty top text counts as 0 instead of the default. The window then
        // sits at the opener's top, 2000 instead of 2400.
        bool emptyTopIsZero;
        // nullopt means a text is not a number, and no placement is given. A decimal width of
        // 6000.4 still yields 6000. A window wider than its opener may start to the left of it:
        // 1000 + (12000 - 14000) / 2 = 0.
        std::optional<QRect> expected;
    } cases[] = {
        {"all empty", place("", "", ""), false, QRect(1000 + (12000 - 10360) / 2, 2400, 10360, 8098)},
        {"given", place("100", "6000", "4000"), false, QRect(4000, 2100, 6000, 4000)},
        {"spaces count as empty", place(" ", " ", " "), false, QRect(1820, 2400, 10360, 8098)},
        {"empty top from the third window", place("", "6000", "4000"), true, QRect(4000, 2000, 6000, 4000)},
        {"decimal text", place("0", "6000.4", "4000"), false, QRect(4000, 2000, 6000, 4000)},
        {"wider than the opener", place("0", "14000", "4000"), false, QRect(0, 2000, 14000, 4000)},
        {"width not a number", place("0", "wide", "4000"), false, std::nullopt},
        {"top not a number", place("x", "", ""), false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondaryWindowRules::placement(c.asked, main, c.emptyTopIsZero), c.expected) << c.name;
}

TEST(SecondaryWindowRulesTest, OpeningFromTheMainWindowPlacesAgainOnlyWhenHiddenOrAskedForMore) {
    // This is the window's current size. A request places the window again only when it asks for
    // more than this in either direction.
    const QSize given(8000, 6000);
    const struct {
        const char* name;
        bool visible;
        // normal is false for a maximised window, which is never placed again, whatever it asks
        // for.
        bool normal;
        WindowPlacement asked;
        // A width of 8001 exceeds 8000 and places the window again, while 7000 by 5000 does not.
        // Empty texts stand for the default size and place it again. Texts that are not numbers
        // compare as 0, so they never exceed the current size.
        bool placesAgain;
    } cases[] = {
        {"hidden", false, true, place("", "8000", "6000"), true},
        {"same size keeps the agent's place", true, true, place("", "8000", "6000"), false},
        {"smaller keeps it", true, true, place("", "7000", "5000"), false},
        {"wider", true, true, place("", "8001", "6000"), true},
        {"higher", true, true, place("", "8000", "6001"), true},
        {"empty asks for the default size", true, true, place("", "", ""), true},
        {"maximised is left alone", true, false, place("", "9000", "9000"), false},
        {"not a number compares as 0", true, true, place("", "wide", "tall"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondaryWindowRules::placesAgain(c.visible, c.normal, given, c.asked), c.placesAgain) << c.name;
}

TEST(SecondaryWindowRulesTest, BrowserAreasAndClosingScriptTargets) {
    // A Browser window's area is the whole size it is given.
    EXPECT_EQ(SecondaryWindowRules::browserArea(SecondaryKind::Browser, QSize(9000, 7000)), QSize(9000, 7000));
    // A Scripted window loses 60 in width and 500 in height, so 9000 by 7000 becomes 8940 by 6500.
    EXPECT_EQ(SecondaryWindowRules::browserArea(SecondaryKind::Scripted, QSize(9000, 7000)), QSize(8940, 6500));
    // A size smaller than what the window takes off is expected to come out as 1 by 1, never zero
    // or negative.
    EXPECT_EQ(SecondaryWindowRules::browserArea(SecondaryKind::ThirdScripted, QSize(40, 300)), QSize(1, 1));

    // firstClosingTarget names the window that a page's close script reaches first. ThirdScripted
    // also has a second target, and Scripted has none.
    EXPECT_EQ(SecondaryWindowRules::firstClosingTarget(SecondaryKind::Browser), SecondaryKind::Scripted);
    EXPECT_EQ(SecondaryWindowRules::firstClosingTarget(SecondaryKind::Scripted), SecondaryKind::Browser);
    EXPECT_EQ(SecondaryWindowRules::firstClosingTarget(SecondaryKind::ThirdScripted), SecondaryKind::Browser);
    EXPECT_EQ(SecondaryWindowRules::secondClosingTarget(SecondaryKind::ThirdScripted), SecondaryKind::Scripted);
    EXPECT_EQ(SecondaryWindowRules::secondClosingTarget(SecondaryKind::Scripted), std::nullopt);

    // pageName and kindForPageName must invert each other for every kind. A name that belongs to
    // no secondary window, such as FrmMain, maps to nullopt.
    for (SecondaryKind kind : {SecondaryKind::Browser, SecondaryKind::Scripted, SecondaryKind::ThirdScripted})
        EXPECT_EQ(SecondaryWindowRules::kindForPageName(SecondaryWindowRules::pageName(kind)), kind);
    EXPECT_EQ(SecondaryWindowRules::kindForPageName(QStringLiteral("FrmMain")), std::nullopt);
}

namespace {

// What the windows' pages ask of the window set, as lines of text.
class RecordingHost final : public SecondaryClientObject::Host {
public:
    // Each override appends one line of text, so a test can compare the whole call sequence, in
    // order, with one QStringList.
    void runInWindow(SecondaryKind kind, const QString& script, bool onlyWhenVisible) override {
        calls << QStringLiteral("run %1 %2 %3")
                     .arg(SecondaryWindowRules::pageName(kind), script, onlyWhenVisible ? "visible" : "any");
    }
    void runInConsole(const QString& script) override { calls << QStringLiteral("console ") + script; }
    void openFrom(SecondaryKind from, SecondaryKind target, const QString& caption, const WindowPlacement& place,
                  const QString& address, const QString& script) override {
        // The placement texts are joined with commas, so the page values 1, 2 and 3 show as
        // "1,2,3".
        calls << QStringLiteral("open %1>%2 %3 %4,%5,%6 %7 %8")
                     .arg(SecondaryWindowRules::pageName(from), SecondaryWindowRules::pageName(target), caption,
                          place.top, place.width, place.height, address, script);
    }
    void confirmFromBrowserWindow(const QString& text, const QString& script) override {
        calls << QStringLiteral("confirm ") + text + QLatin1Char(' ') + script;
    }
    void openOutside(const QString& address) override { calls << QStringLiteral("outside ") + address; }
    void closeWindow(SecondaryKind kind) override { calls << QStringLiteral("close ") + SecondaryWindowRules::pageName(kind); }
    QStringList calls;
};

} // namespace

// The same twelve page calls are made on each kind, so a call with no expected line is one that
// the kind's page cannot reach.
TEST(SecondaryWindowRulesTest, EachWindowsPageReachesOnlyItsOwnOperations) {
    const struct {
        SecondaryKind kind;
        // A window never opens itself, only Browser reaches the confirm and outside-address calls,
        // and only Scripted records a close.
        QStringList calls;
    } cases[] = {
        {SecondaryKind::Browser,
         {"run WbFrm f() any", "console g()", "run webdiaoyong h() visible", "open WbFrm>webdiaoyong c 1,2,3 u s",
          "open WbFrm>webdiaoyong3 c 1,2,3 u s", "confirm ts J", "confirm ts J", "outside http://x/",
          "outside http://y/"}},
        {SecondaryKind::Scripted,
         {"run webdiaoyong f() any", "console g()", "run webdiaoyong h() visible", "open webdiaoyong>WbFrm c 1,2,3 u s",
          "open webdiaoyong>webdiaoyong3 c 1,2,3 u s", "close webdiaoyong"}},
        {SecondaryKind::ThirdScripted,
         {"run webdiaoyong3 f() any", "console g()", "run webdiaoyong h() visible",
          "open webdiaoyong3>WbFrm c 1,2,3 u s", "open webdiaoyong3>webdiaoyong c 1,2,3 u s"}},
    };
    for (const auto& c : cases) {
        // A fresh host for each kind keeps one kind's lines out of the next kind's comparison.
        RecordingHost host;
        SecondaryClientObject object(c.kind, host);
        object.WbFrmJs(QStringLiteral("f()"));
        object.TopWbFrm(QStringLiteral("g()"));
        // QtFrmJs targets a window by its page name and runs only while that window is visible.
        // The unknown name on the next line records nothing for any kind.
        object.QtFrmJs(QStringLiteral("webdiaoyong"), QStringLiteral("h()"));
        object.QtFrmJs(QStringLiteral("nosuch"), QStringLiteral("h()"));
        // These are QVariant arguments as a page passes them, with integers for the three
        // placement values. They reach the host as text.
        const QVariant a[] = {QStringLiteral("c"), 1, 2, 3, QStringLiteral("u"), QStringLiteral("s")};
        object.ShowWbFrm(a[0], a[1], a[2], a[3], a[4], a[5]);
        object.Showwebdiaoyong(a[0], a[1], a[2], a[3], a[4], a[5]);
        object.Showwebdiaoyong3(a[0], a[1], a[2], a[3], a[4], a[5]);
        object.TopConfrim(QStringLiteral("ts"), QStringLiteral("J"));
        object.WbFrmConfrim(QStringLiteral("ts"), QStringLiteral("J"));
        object.openmorenliulanqi(QStringLiteral("http://x/"));
        object.openieliulanqi(QStringLiteral("http://y/"));
        object.closeX();
        EXPECT_EQ(host.calls, c.calls) << SecondaryWindowRules::pageName(c.kind).toStdString();
    }
}
