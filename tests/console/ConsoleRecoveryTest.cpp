// When the console is loaded again after its renderer ended, and when the
// client gives up, on a fake clock.

#include "console/ConsoleRecovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace movari;

namespace {

constexpr qint64 Minute = 60 * 1000;

struct EndsCase {
    const char* name;
    std::vector<qint64> endTimes; // ms on the fake clock
    std::string decisions;        // 'R' reload, 'G' give up, one per end
};

class ConsoleRecoveryRule : public ::testing::TestWithParam<EndsCase> {};

TEST_P(ConsoleRecoveryRule, DecidesEachEnd) {
    qint64 now = 0;
    ConsoleRecovery recovery([&now] { return now; });
    std::string seen;
    for (qint64 at : GetParam().endTimes) {
        now = at;
        seen += recovery.rendererEnded() == ConsoleRecovery::Decision::Reload ? 'R' : 'G';
    }
    EXPECT_EQ(seen, GetParam().decisions);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ConsoleRecoveryRule,
    ::testing::Values(
        EndsCase{"OneEnd", {0}, "R"}, EndsCase{"ThreeQuickEndsAreReloaded", {0, 1000, 2000}, "RRR"},
        EndsCase{"FourthWithinFiveMinutesGivesUp", {0, Minute, 2 * Minute, 4 * Minute + 59 * 1000}, "RRRG"},
        // The first end is exactly five minutes old at the fourth: it no longer counts.
        EndsCase{"EndFiveMinutesOldIsForgotten", {0, Minute, 2 * Minute, 5 * Minute}, "RRRR"},
        EndsCase{
            "SpreadOutEndsAlwaysReload", {0, 3 * Minute, 6 * Minute, 9 * Minute, 12 * Minute, 15 * Minute}, "RRRRRR"},
        // Having given up, the client stays given up, however long the next end takes.
        EndsCase{"GivenUpStaysGivenUp", {0, 1, 2, 3, 60 * Minute}, "RRRGG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRecovery, RestartForgetsTheEndsSoFar) {
    qint64 now = 0;
    ConsoleRecovery recovery([&now] { return now; });
    for (int i = 0; i < 4; ++i)
        recovery.rendererEnded();
    ASSERT_TRUE(recovery.gaveUp());
    recovery.restart();
    EXPECT_FALSE(recovery.gaveUp());
    EXPECT_EQ(recovery.recentEnds(), 0);
    now = 1000;
    EXPECT_EQ(recovery.rendererEnded(), ConsoleRecovery::Decision::Reload);
}

TEST(ConsoleRecovery, SmallerLimitAndWindow) {
    qint64 now = 0;
    ConsoleRecovery recovery([&now] { return now; });
    recovery.setReloadLimit(1);
    recovery.setWindowMs(10 * 1000);
    EXPECT_EQ(recovery.rendererEnded(), ConsoleRecovery::Decision::Reload);
    now = 9999;
    EXPECT_EQ(recovery.recentEnds(), 1);
    EXPECT_EQ(recovery.rendererEnded(), ConsoleRecovery::Decision::GiveUp);
}

} // namespace
