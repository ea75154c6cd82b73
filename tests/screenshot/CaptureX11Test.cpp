/*
 * Runs a real capture on an X server. A console widget stands as the host window, PatternWindow
 * puts known colours on the screen, X11ScreenGrabber reads them, and CaptureWindow and
 * CaptureSession run on Qt timers. The pointer and keyboard are driven from outside through
 * xdotool, so every event passes through the X server and the window manager. Each case skips
 * unless Qt uses the xcb platform.
 */
#include "PatternWindow.h"
#include "TrayX11Desktop.h"

#include "platform/QtTimerSource.h"
#include "pagerecorder/RecordingPage.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "screenshot/CaptureSession.h"
#include "screenshot/view/CaptureToolbar.h"
#include "screenshot/view/CaptureWindow.h"
#include "screenshot/view/WidgetCaptureHost.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace movari;

namespace {

bool xdo(const QStringList& arguments) {
    return TrayX11Desktop::xdotool(arguments);
}

// Drags the pointer with the left button from one screen point to another.
bool dragOnScreen(QPoint from, QPoint to) {
    auto at = [](QPoint p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    };
    if (!xdo(at(from)) || !xdo({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    // The pointer passes the quarter points: from (0,0) to (120,60) it visits (30,15), (60,30),
    // (90,45) and (120,60). The window thus sees moves with the button held rather than one jump.
    for (int step = 1; step <= 4; ++step) {
        if (!xdo(at(from + (to - from) * step / 4)))
            return false;
        // waitUntil with a predicate that is never true serves as a pause; 30 ms per step gives
        // the window time to see each move.
        TrayX11Desktop::waitUntil([] { return false; }, 30);
    }
    // The release result is returned only after a 100 ms pause, so the release has been handled
    // before the caller checks the window.
    const bool up = xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    TrayX11Desktop::waitUntil([] { return false; }, 100);
    return up;
}

class CaptureX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp ends it there, and the case body does not run.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server";
        console.resize(500, 400);
        console.setWindowTitle(QStringLiteral("console"));
        pattern.move(300, 200);
        pattern.show();
        ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return pattern.isVisible(); }));
        // Let the window manager place it and the pattern reach the screen.
        TrayX11Desktop::waitUntil([] { return false; }, 500);
        // The window's cancel and send results go through the session, so the page and the sent
        // list record them.
        tool.setCancelHandler([this] { session.endWithoutResult(); });
        tool.setSendHandler([this](const QImage& picture) { session.sendPicture(picture); });
        session.setPage(&page);
        session.setTool(&tool);
        session.setPictureSender([this](const QImage& picture) { sent.push_back(picture); });
    }
    void TearDown() override {
        // Closing the tool keeps its full-screen window from covering the next case.
        tool.close();
        pattern.hide();
        console.hide();
    }
    QPoint patternOrigin() const { return pattern.mapToGlobal(QPoint(0, 0)); }

    QtTimerSource timers;
    QWidget console;
    WidgetCaptureHost host{console, [] { return false; }, nullptr};
    PatternWindow pattern;
    X11ScreenGrabber grabber;
    CaptureWindow tool{grabber};
    RecordingPage page;
    // Declared after timers and host, which it is built from; members are constructed in
    // declaration order.
    CaptureSession session{timers, host};
    std::vector<QImage> sent;
};

} // namespace

TEST_F(CaptureX11Test, WithoutTheConsoleADraggedSelectionIsSentWithThePatternsPixels) {
    console.showMaximized();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return console.isMaximized() && console.isVisible(); }));
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.isOpen(); }));
    EXPECT_TRUE(console.isMinimized());
    // Lets the minimised console and the capture window settle before the pointer is used.
    TrayX11Desktop::waitUntil([] { return false; }, 300);

    const QPoint origin = patternOrigin();
    const QRect region(origin + QPoint(20, 30), QSize(120, 60));
    // Dragging to the top left plus the size gives a selection of exactly 120x60, with the end
    // point excluded.
    ASSERT_TRUE(dragOnScreen(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height())));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.toolbar()->isVisible(); }));
    EXPECT_EQ(tool.selection().rect(), region);

    ASSERT_TRUE(
        xdo({QStringLiteral("mousemove"), QString::number(region.center().x()), QString::number(region.center().y())}));
    // xdotool sends two clicks 60 ms apart, which the window takes as a double click inside the
    // selection.
    ASSERT_TRUE(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                     QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return !sent.empty(); }));
    const QImage& picture = sent.front();
    ASSERT_EQ(picture.size(), region.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixelColor(x, y), patternColour(x + 20, y + 30)) << x << "," << y;
    EXPECT_FALSE(tool.isOpen());
    EXPECT_TRUE(page.events.isEmpty());
    // The console was maximised before the capture, so sending restores it maximised.
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&] { return console.isMaximized() && !console.isMinimized(); }));
}

TEST_F(CaptureX11Test, EscEndsTheCaptureAndTellsThePage) {
    console.showNormal();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return console.isVisible(); }));
    session.startCapture(CaptureOperations::Mode::KeepWindow);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.isOpen(); }));
    TrayX11Desktop::waitUntil([] { return false; }, 300);
    // KeepWindow leaves the console shown. Esc pressed through the X server cancels, so the page
    // gets both end events and nothing is sent.
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return !tool.isOpen(); }));
    ASSERT_EQ(page.events.size(), 2);
    EXPECT_EQ(page.events[0].target, QStringLiteral("capture"));
    EXPECT_EQ(page.events[0].value, QStringLiteral("3"));
    EXPECT_EQ(page.events[1].value, QStringLiteral("sendcapture()"));
    EXPECT_TRUE(sent.empty());
}
