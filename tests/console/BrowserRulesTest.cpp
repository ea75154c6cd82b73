// Where new windows open, when a page's dialogs stop, and the zoom steps.

#include "console/BrowserRules.h"

#include <gtest/gtest.h>

using namespace movari;

// Each row gives the target address, whether a user gesture opened it and the sameSite flag, then
// the outcome NewWindowRule::decide must return for the fixed console address; a gesture is needed
// for any window, and file, script and blank addresses are refused even with one.
TEST(NewWindowRule, OpensTheConsolesSiteInTheClientOtherSitesOutsideAndNothingWithoutAGesture) {
    using O = NewWindowRule::Outcome;
    // The console sits on w1.example.com at the default port, so a target on that host opens in
    // the client even with sameSite false, while the same host on port 8080 goes to the desktop
    // browser.
    const QUrl console(QStringLiteral("http://w1.example.com/console/index.html"));
    const struct {
        const char* label;
        QUrl target;
        bool gesture;
        bool sameSite;
        O expected;
    } cases[] = {
        {"trusted site", QUrl(QStringLiteral("https://login.example.com/x")), true, true, O::ClientWindow},
        {"the opener's own host", QUrl(QStringLiteral("http://w1.example.com/report.html")), true, false,
         O::ClientWindow},
        {"same host, other port", QUrl(QStringLiteral("http://w1.example.com:8080/")), true, false, O::DesktopBrowser},
        {"other site", QUrl(QStringLiteral("https://www.other.org/")), true, false, O::DesktopBrowser},
        {"no gesture, same site", QUrl(QStringLiteral("http://w1.example.com/ad.html")), false, true, O::Refused},
        {"no gesture, other site", QUrl(QStringLiteral("https://www.other.org/")), false, false, O::Refused},
        {"file address", QUrl(QStringLiteral("file:///etc/passwd")), true, false, O::Refused},
        {"script address", QUrl(QStringLiteral("javascript:alert(1)")), true, true, O::Refused},
        {"blank", QUrl(QStringLiteral("about:blank")), true, false, O::Refused},
    };
    // The label is streamed into the failure message so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(NewWindowRule::decide(console, c.target, c.gesture, c.sameSite), c.expected) << c.label;
}

// The steps run in order on one guard: a fresh guard shows and offers no stop, one shown dialog
// turns the offer on, shown(true) blocks further dialogs, and documentStarted resets both states.
TEST(DialogGuard, OffersToStopFromTheSecondDialogAndStopsUntilTheNextDocument) {
    DialogGuard guard;
    EXPECT_TRUE(guard.mayShow());
    EXPECT_FALSE(guard.offersStop());
    guard.shown(false);
    EXPECT_TRUE(guard.offersStop());
    guard.shown(false);
    // Dialogs shown with false keep being allowed, however many have been shown.
    EXPECT_TRUE(guard.mayShow());
    guard.shown(true);
    EXPECT_FALSE(guard.mayShow());
    guard.documentStarted();
    EXPECT_TRUE(guard.mayShow());
    EXPECT_FALSE(guard.offersStop());
}

// The steps are 10 apart around 100, and larger(300) and smaller(25) return their input, so 25 and
// 300 are the limits.
TEST(ZoomSteps, StepsUpAndDownWithinTheLimitsAndReadsOnlyWholeSteps) {
    EXPECT_EQ(ZoomSteps::larger(100), 110);
    EXPECT_EQ(ZoomSteps::smaller(100), 90);
    EXPECT_EQ(ZoomSteps::larger(300), 300);
    EXPECT_EQ(ZoomSteps::smaller(25), 25);
    // A value between steps goes to the next step in that direction.
    EXPECT_EQ(ZoomSteps::larger(105), 110);
    EXPECT_EQ(ZoomSteps::smaller(105), 100);
    EXPECT_EQ(ZoomSteps::parse(QStringLiteral("125")), 125);
    // parse fails on empty or non-numeric text, zero, negatives, values off the steps such as 105,
    // and values past the top limit.
    for (const char* bad : {"", "abc", "0", "105", "-110", "1000"})
        EXPECT_FALSE(ZoomSteps::parse(QString::fromLatin1(bad))) << bad;
}
