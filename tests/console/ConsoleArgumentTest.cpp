// Page numbers that no integer type holds (out of range, infinite, NaN) reach
// the argument conversion as doubles; they must be converted without ever
// casting them to an integer type.

#include "console/ConsoleClientObject.h"

#include <gtest/gtest.h>

#include <limits>

using namespace movari;

namespace {

TEST(ConsoleArgument, NumbersBeyondEveryIntegerConvertWithoutIntegerCasts) {
    const double cases[] = {1e300,
                            -1e300,
                            9.3e18,
                            -9.3e18,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double d : cases) {
        // Not whole numbers in the plain range: the general number form.
        EXPECT_EQ(ConsoleClientObject::argText(QVariant(d)), QString::number(d, 'g', 17)) << d;
        EXPECT_EQ(ConsoleClientObject::argInt(QVariant(d)), 0) << d;
    }
}

} // namespace
