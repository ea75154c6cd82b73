/*
 * Checks CaptureWindow against a FakeScreenGrabber screen of 400x300 logical pixels, once at
 * device pixel ratio 1 and once at 2. A drag makes the selection, and the toolbar and size label
 * follow it; double click, toolbar buttons, Esc and right clicks either send the selected picture
 * or cancel. The fixture counts cancels and keeps each sent picture, and opening the window in the
 * constructor grabs the screen once. CaptureWindowOnDemand is then tested with a source that
 * answers at once and with LaterScreenSource, which holds the answer until the case gives it.
 * Together they show when the window is built, reused or refused.
 */
#include "screenshot/view/CaptureWindow.h"
#include "platform/AsyncScreenGrabber.h"
#include "screenshot/view/CaptureToolbar.h"
#include "screenshot/view/CaptureWindowOnDemand.h"

#include "CaptureDrag.h"
#include "FakeScreenGrabber.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class CaptureWindowTest : public ::testing::TestWithParam<qreal> {
protected:
    CaptureWindowTest() : grabber(QSize(400, 300), GetParam()), window(grabber) {
        window.setCancelHandler([this] { ++cancelled; });
        window.setSendHandler([this](const QImage& picture) { sent.push_back(picture); });
        window.open();
    }
    void drag(QPoint from, QPoint to) { dragOnCapture(window, from, to); }
    // The picture holds the pattern of the logical rectangle at the screen's full resolution.
    void expectPattern(const QImage& picture, QRect logical) {
        const qreal ratio = GetParam();
        // At ratio 2 a 250x80 logical selection must come out as 500x160 device pixels. For a
        // selection at (50, 40), its pixel (x, y) is pattern pixel (100 + x, 80 + y).
        ASSERT_EQ(picture.size(), logical.size() * ratio);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(picture.pixelColor(x, y),
                          FakeScreenGrabber::patternColour(int(logical.x() * ratio) + x, int(logical.y() * ratio) + y))
                    << x << "," << y;
    }

    FakeScreenGrabber grabber;
    CaptureWindow window;
    int cancelled = 0;
    std::vector<QImage> sent;
};

} // namespace

TEST_P(CaptureWindowTest, DraggedSelectionIsTakenAtFullResolutionAndSentByDoubleClick) {
    EXPECT_EQ(grabber.grabs, 1);
    EXPECT_TRUE(window.isOpen());
    // Dragging up and left is normalised: (300,120) to (50,40) gives the rectangle at (50,40) of
    // 250x80, with the end point excluded.
    drag({300, 120}, {50, 40});
    EXPECT_EQ(window.selection().rect(), QRect(50, 40, 250, 80));
    EXPECT_EQ(window.sizeLabel()->text(), QStringLiteral("250x80"));
    EXPECT_TRUE(window.toolbar()->isVisible());
    // The toolbar's right edge is the selection's right column, 50 + 250 - 1 = 299, and its top
    // lies 5 below the bottom row, 40 + 80 - 1 = 119.
    EXPECT_EQ(window.toolbar()->geometry().topRight(), QPoint(299, 124));
    expectPattern(window.selectedPicture(), QRect(50, 40, 250, 80));

    // A double click inside the selection sends it and closes the window, and is not counted as a
    // cancel.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_EQ(sent.size(), 1u);
    expectPattern(sent[0], QRect(50, 40, 250, 80));
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(cancelled, 0);
}

TEST_P(CaptureWindowTest, ToolbarButtonsSendOrExit) {
    drag({10, 10}, {60, 30});
    window.toolbar()->button(CaptureToolbar::Action::Send)->click();
    ASSERT_EQ(sent.size(), 1u);
    expectPattern(sent[0], QRect(10, 10, 50, 20));

    // Reopening starts a fresh capture; Exit cancels without sending, so sent keeps only the one
    // picture from before.
    window.open();
    drag({10, 10}, {60, 30});
    window.toolbar()->button(CaptureToolbar::Action::Exit)->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_P(CaptureWindowTest, EscAndDoubleClickOutsideEndWithoutPicture) {
    drag({10, 10}, {60, 30});
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(window.isOpen());

    // After Esc the next open shows no toolbar and an empty selection: nothing is kept from the
    // cancelled capture.
    window.open();
    EXPECT_FALSE(window.toolbar()->isVisible());
    EXPECT_TRUE(window.selection().rect().isEmpty());
    drag({10, 10}, {60, 30});
    // (200, 200) lies outside the selection (10,10)-(60,30), so the double click cancels rather
    // than sends.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(cancelled, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_P(CaptureWindowTest, RightClickClearsThenEnds) {
    drag({10, 10}, {60, 30});
    // The first right click only clears the selection and hides the toolbar and label; the second,
    // with nothing selected, ends the capture.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(window.isOpen());
    EXPECT_FALSE(window.toolbar()->isVisible());
    EXPECT_FALSE(window.sizeLabel()->isVisible());
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(cancelled, 1);
}

INSTANTIATE_TEST_SUITE_P(PixelRatio, CaptureWindowTest, ::testing::Values(1.0, 2.0));

// The capture window is built by the first capture, set up once, and reused.
TEST(CaptureWindowOnDemandTest, FirstOpenBuildsAndSetsUpTheWindowOnce) {
    FakeScreenGrabber grabber(QSize(200, 100), 1.0);
    SyncScreenGrabberAdapter source(grabber);
    int setUps = 0;
    int cancelled = 0;
    // Setup runs once per built window and here installs the cancel handler; no message handler is
    // given.
    CaptureWindowOnDemand tool(grabber, source,
                               [&](CaptureWindow& window) {
                                   ++setUps;
                                   window.setCancelHandler([&] { ++cancelled; });
                               },
                               {});
    // Asking whether it is open, or closing it, builds nothing.
    EXPECT_FALSE(tool.isOpen());
    tool.close();
    EXPECT_FALSE(tool.built());
    EXPECT_EQ(grabber.grabs, 0);

    // The first open builds the window and grabs the screen.
    tool.open();
    ASSERT_TRUE(tool.built());
    EXPECT_TRUE(tool.isOpen());
    EXPECT_EQ(grabber.grabs, 1);
    CaptureWindow* first = &tool.window();
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(tool.isOpen());

    // The second open reuses the same window without running setup again, but grabs the screen
    // anew.
    tool.open();
    EXPECT_EQ(&tool.window(), first);
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(grabber.grabs, 2);
    tool.close();
    EXPECT_FALSE(tool.isOpen());
}

// A screen source that answers later, as the desktop's screenshot service does.
class LaterScreenSource final : public AsyncScreenGrabber {
public:
    void requestScreen(QPoint, Done done) override { m_done = std::move(done); }
    void cancelRequest() override { m_done = nullptr; }
    bool requestRunning() const override { return bool(m_done); }
    void answer(const ScreenAnswer& a) {
        // m_done is emptied before the call, so requestRunning is false while done runs, and a
        // request made from inside done is not overwritten afterwards.
        Done done = std::exchange(m_done, nullptr);
        done(a);
    }

private:
    Done m_done;
};

// Until the screen comes the tool counts as open; a screen that cannot be read is never shown, the agent is told.
TEST(CaptureWindowOnDemandTest, WaitsForTheScreenAndNeverShowsAnUnreadOne) {
    FakeScreenGrabber grabber(QSize(200, 100), 1.0);
    LaterScreenSource later;
    QStringList told;
    CaptureWindowOnDemand tool(grabber, later, {}, [&](const QString& message) { told << message; });

    // While the request is pending the tool reports open but has built no window.
    tool.open();
    EXPECT_TRUE(tool.isOpen()) << "waiting for the screen";
    EXPECT_FALSE(tool.built());
    ScreenAnswer good;
    good.picture = grabber.grabScreenAt({});
    later.answer(good);
    ASSERT_TRUE(tool.built());
    EXPECT_TRUE(tool.window().isOpen());
    EXPECT_EQ(tool.window().grab().size(), QSize(200, 100));
    tool.close();

    tool.open();
    ScreenAnswer unread;
    // A failed answer carries a reason and a message for the agent; the tool closes and passes
    // exactly that message on.
    unread.reason = QStringLiteral("the portal answered 2");
    unread.agentMessage = QStringLiteral("无法截取屏幕：系统截屏服务出错");
    later.answer(unread);
    EXPECT_FALSE(tool.isOpen());
    EXPECT_EQ(told, QStringList{unread.agentMessage});

    // Closed while waiting: the request is forgotten and nothing opens.
    tool.open();
    // Closing before the answer cancels the pending request on the source.
    tool.close();
    EXPECT_FALSE(later.requestRunning());
    EXPECT_FALSE(tool.isOpen());

    // The X server's plain black picture (a screen it may not read) is refused too.
    FakeScreenGrabber black(QSize(200, 100), 1.0, Qt::black);
    SyncScreenGrabberAdapter blackSource(black);
    CaptureWindowOnDemand blackTool(black, blackSource, {}, [&](const QString& message) { told << message; });
    // The black picture comes back at once through the adapter, yet no window is built and a
    // second message is told.
    blackTool.open();
    EXPECT_FALSE(blackTool.isOpen());
    EXPECT_FALSE(blackTool.built());
    EXPECT_EQ(told.size(), 2);
}
