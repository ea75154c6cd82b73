// The screen from the portal's whole-desktop picture: the screen holding the
// point, cut out pixel-exact with its place and pixel ratio, through the
// stand-in portal on a private session bus; and the refusal of pictures that
// cannot be the screen, from the portal and from a synchronous grabber.

#include "PortalTestSupport.h"
#include "PrivateBus.h"

#include "EventWait.h"
#include "platform/AsyncScreenGrabber.h"
#include "platform/portal/PortalScreenGrabber.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using movari::AsyncScreenGrabber;
using movari::PortalScreenGrabber;
using movari::ScreenAnswer;

namespace {

// Each test gets its own private bus and temporary folder; a bus that cannot start skips the test
// rather than failing it.
class PortalScreenGrabberTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = m_bus.start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    // The stand-in portal answers desktop; Qt is told of screens.
    std::optional<ScreenAnswer> grab(const QImage& desktop, const QList<QRect>& screens, QPoint point) {
        const QString picture = m_dir.filePath(QStringLiteral("desktop.png"));
        EXPECT_TRUE(desktop.save(picture));
        const QString why = m_standIn.start(
            m_bus.address(), {QStringLiteral("--desktop"), picture, QStringLiteral("--out"), m_dir.path()});
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        PortalScreenGrabber grabber(m_bus.connect());
        grabber.portal().setTemporaryFolders({m_dir.path()});
        // The case's layout reaches the grabber as a callback returning the fixed list.
        grabber.setScreenList([screens] { return screens; });
        std::optional<ScreenAnswer> answer;
        int answers = 0;
        // The callback counts its calls as well as keeping the answer, so a second answer shows up
        // in the count.
        grabber.requestScreen(point, [&](const ScreenAnswer& a) {
            ++answers;
            answer = a;
        });
        EXPECT_TRUE(waitForEvents([&] { return answer.has_value(); }));
        // Events run for another 100 ms after the first answer, so a late second answer would be
        // counted before the count is checked.
        waitForEvents([] { return false; }, 100);
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(grabber.requestRunning());
        return answer;
    }

    PrivateBus m_bus;
    StandInPortal m_standIn;
    QTemporaryDir m_dir;
};

// Screens are in logical places; the desktop picture is those places times scale in pixels, and
// expectedScreen indexes screens.
struct CropCase {
    const char* name;
    QList<QRect> screens; // primary first
    int scale;
    QPoint point;
    int expectedScreen;
};

void PrintTo(const CropCase& c, std::ostream* os) {
    *os << c.name;
}

class PortalScreenCropTest : public PortalScreenGrabberTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(PortalScreenCropTest, CutsOutTheScreenHoldingThePoint) {
    const CropCase& c = GetParam();
    // The portal hands back the whole desktop at c.scale, and the answer must be only the screen
    // that holds the point.
    const auto answer = grab(quadrantDesktop(c.screens, c.scale), c.screens, c.point);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->reason.toStdString();
    const QRect screen = c.screens[c.expectedScreen];
    // Geometry stays logical while the image is the screen's size times the scale at a device
    // pixel ratio of 1, with the scale given in pixelRatio instead. For SecondAt2x the 120×80
    // screen comes back as 240×160 pixels.
    EXPECT_EQ(answer->picture.geometry, screen);
    EXPECT_DOUBLE_EQ(answer->picture.pixelRatio, c.scale);
    EXPECT_EQ(answer->picture.image.devicePixelRatio(), 1.0);
    // An empty string from firstDifference means no differing pixel was found.
    EXPECT_EQ(firstDifference(answer->picture.image, quadrantScreen(c.expectedScreen, screen.size() * c.scale)),
              QString());
    EXPECT_TRUE(answer->reason.isEmpty());
}

// Two screens of different sizes side by side (the box has a corner no screen
// covers), and a second screen left of and above the primary one (negative places).
const QList<QRect> SideBySide{QRect(0, 0, 160, 100), QRect(160, 0, 120, 80)};
// The second screen spans x −160 to −1 and y −20 to 79, so the box around both begins at (−160,
// −20).
const QList<QRect> LeftAbove{QRect(0, 0, 120, 90), QRect(-160, -20, 160, 100)};

// SideBySide spans a 280×100 box whose second screen covers only x 160–279 and y 0–79. (279, 79)
// is that screen's last pixel, and (250, 90) lies in the uncovered corner below it, where the
// primary is expected. (−1, −20) is the top-right pixel of LeftAbove's negative screen.
INSTANTIATE_TEST_SUITE_P(Layouts, PortalScreenCropTest,
                         ::testing::Values(CropCase{"PrimaryAt2x", SideBySide, 2, QPoint(10, 10), 0},
                                           CropCase{"SecondAt2x", SideBySide, 2, QPoint(200, 20), 1},
                                           CropCase{"SecondsLastPixelAt2x", SideBySide, 2, QPoint(279, 79), 1},
                                           CropCase{"UncoveredCornerGivesPrimary", SideBySide, 2, QPoint(250, 90), 0},
                                           CropCase{"NegativePlaceAt1x", LeftAbove, 1, QPoint(-100, 0), 1},
                                           CropCase{"PrimaryBesideNegativeAt1x", LeftAbove, 1, QPoint(50, 50), 0},
                                           CropCase{"NegativePlaceAt3x", LeftAbove, 3, QPoint(-1, -20), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalScreenGrabberTest, PictureThatDoesNotMatchTheScreensIsRefused) {
    // The portal answered one screen's picture while Qt knows two screens side by side.
    const auto answer = grab(quadrantScreen(0, QSize(320, 200)), SideBySide, QPoint(10, 10));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(answer->picture.image.isNull());
    EXPECT_TRUE(answer->reason.contains(QStringLiteral("does not match"))) << answer->reason.toStdString();
    // Only the message's fixed prefix is checked.
    EXPECT_TRUE(answer->agentMessage.startsWith(QStringLiteral("无法截取屏幕：")));
}

// A flat black picture of exactly the one screen's size is still refused, so a matching size alone
// does not get a picture through.
TEST_F(PortalScreenGrabberTest, FlatBlackScreenIsRefusedNotHandedOn) {
    QImage black(QSize(160, 100), QImage::Format_RGB32);
    black.fill(Qt::black);
    const auto answer = grab(black, {QRect(0, 0, 160, 100)}, QPoint(5, 5));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(answer->picture.image.isNull());
    EXPECT_FALSE(answer->reason.isEmpty());
}

TEST_F(PortalScreenGrabberTest, PortalFailureComesWithItsReason) {
    // No portal on the bus.
    PortalScreenGrabber grabber(m_bus.connect());
    grabber.setScreenList([] { return QList<QRect>{QRect(0, 0, 100, 100)}; });
    std::optional<ScreenAnswer> answer;
    grabber.requestScreen(QPoint(), [&](const ScreenAnswer& a) { answer = a; });
    ASSERT_TRUE(waitForEvents([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(answer->reason.contains(QStringLiteral("no screenshot portal"))) << answer->reason.toStdString();
    // The answer carries the same agent message that PortalScreenshot gives for NoPortal.
    EXPECT_EQ(answer->agentMessage,
              movari::PortalScreenshot::agentMessage(movari::PortalScreenshot::Failure::NoPortal));
}

// A synchronous grabber that gives one fixed picture.
class FixedGrabber final : public movari::ScreenGrabber {
public:
    explicit FixedGrabber(QImage image) : m_image(std::move(image)) {}
    movari::ScreenPicture grabScreenAt(QPoint) override {
        movari::ScreenPicture picture;
        picture.image = m_image;
        // The geometry matches the 40×30 images that filled() makes.
        picture.geometry = QRect(0, 0, 40, 30);
        return picture;
    }

private:
    QImage m_image;
};

QImage filled(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct SyncCase {
    const char* name;
    QImage image;
    bool ok;
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncAdapterTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncAdapterTest, HandsOnOnlyAPictureThatCanBeTheScreen) {
    FixedGrabber grabber(GetParam().image);
    movari::SyncScreenGrabberAdapter adapter(grabber);
    std::optional<ScreenAnswer> answer;
    adapter.requestScreen(QPoint(), [&](const ScreenAnswer& a) { answer = a; });
    // The adapter must answer inside requestScreen, so the answer is checked straight after the
    // call without running events.
    ASSERT_TRUE(answer.has_value()) << "answered before requestScreen returned";
    EXPECT_EQ(answer->ok(), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(firstDifference(answer->picture.image, GetParam().image), QString());
        EXPECT_TRUE(answer->reason.isEmpty());
    } else {
        EXPECT_TRUE(answer->picture.image.isNull());
        EXPECT_FALSE(answer->reason.isEmpty());
        EXPECT_TRUE(answer->agentMessage.startsWith(QStringLiteral("无法截取屏幕：")));
    }
}

QImage oneRedPixelOnBlack() {
    QImage image = filled(Qt::black);
    // (39, 29) is the last pixel of the 40×30 image, and this single red pixel is expected to be
    // enough for the picture to be handed on.
    image.setPixelColor(39, 29, Qt::red);
    return image;
}

// Flat red is expected through while flat black, mid-grey and a null image are refused, so the
// expected refusals go by colour rather than by the picture being flat.
INSTANTIATE_TEST_SUITE_P(Pictures, SyncAdapterTest,
                         ::testing::Values(SyncCase{"Screen", quadrantScreen(0, QSize(40, 30)), true},
                                           SyncCase{"BlackButOnePixel", oneRedPixelOnBlack(), true},
                                           SyncCase{"FlatRed", filled(Qt::red), true},
                                           SyncCase{"Black", filled(Qt::black), false},
                                           SyncCase{"Grey", filled(QColor(0x80, 0x80, 0x80)), false},
                                           SyncCase{"Null", QImage(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
