// The screenshot asked for by the console page of the demo service, on a real
// X server: the page's button calls jietu1, Esc ends the capture, the page hears of it.

#include "DemoClient.h"
#include "PatternWindow.h"
#include "TempHome.h"
#include "TrayX11Desktop.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "screenshot/view/CaptureToolbar.h"
#include "service/DemoService.h"

#include <QGuiApplication>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Runs a full ClientApp against an in-process demo service on a live X server. SetUp skips unless
// the Qt platform is xcb.
class CaptureClientX11Test : public TempHome {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server";
        TempHome::SetUp();
        // Port 0 lets the service pick a free port, and a zero result means listening failed.
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(service->listen(0), 0);
        // The service.ini written in the temp home points the client at the demo service and sets
        // PictureServer to the service's /pic{n} path. The second test expects picture addresses
        // under /pic1/.
        ASSERT_TRUE(
            democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl(),
                                           QStringLiteral("PictureServer=%1/pic{n}\n").arg(service->baseUrl())));
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        // The browsers must be ready before the credentials are typed, and sign-in gets up to a
        // minute to reach Ready with the main window visible.
        ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->browsersReady(); }, 20000));
        ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("demo"), QStringLiteral("demo123")));
        ASSERT_TRUE(TrayX11Desktop::waitUntil(
            [this] { return client->signIn().state() == SignIn::State::Ready && client->window().isVisible(); },
            60000));
    }
    void TearDown() override {
        // The client is reset before the service it talks to.
        client.reset();
        service.reset();
        TempHome::TearDown();
    }

    // The console's log line area, as text.
    QString consoleLog(const QString& element = QStringLiteral("log")) {
        // waitUntil polls until the callback sets done or 5 seconds pass. If the callback never
        // fires, an empty string is returned.
        QString text;
        bool done = false;
        client->consoleBrowser()->page().readElementProperty(element, QStringLiteral("innerHTML"),
                                                             [&](const QString& value) {
                                                                 text = value;
                                                                 done = true;
                                                             });
        TrayX11Desktop::waitUntil([&] { return done; }, 5000);
        return text;
    }

    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<ClientApp> client;
};

} // namespace

TEST_F(CaptureClientX11Test, PageStartsACaptureWithoutTheWindowAndHearsOfItsEnd) {
    EXPECT_FALSE(client->captureWindowBuilt()) << "the capture window waits for the first capture";
    // The capture starts from script, by clicking the page's capture2 element.
    client->consoleBrowser()->runScript(QStringLiteral("document.getElementById('capture2').click();"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil(
        [this] { return client->captureWindowBuilt() && client->captureWindow().isOpen(); }, 10000));
    // The main window is minimized while the capture runs and restored after Escape.
    EXPECT_TRUE(client->window().isMinimized());
    // This is a fixed 300 ms pause: the predicate never holds, so waitUntil simply waits out its
    // timeout.
    TrayX11Desktop::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->captureWindow().isOpen(); }));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isMinimized(); }));
    // The console log must show the page's cancel message within 10 seconds.
    EXPECT_TRUE(
        TrayX11Desktop::waitUntil([this] { return consoleLog().contains(QStringLiteral("截图已取消")); }, 10000));
    EXPECT_TRUE(client->capture().resultHanded());
}

namespace {
bool xdo(const QStringList& arguments) {
    return TrayX11Desktop::xdotool(arguments);
}
bool moveTo(QPoint p) {
    return xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}
// Presses button 1 at from, then moves in four steps with 30 ms pauses so the window sees
// intermediate moves. It then releases and waits 100 ms. Any failing xdotool call makes it return
// false.
bool dragOnScreen(QPoint from, QPoint to) {
    if (!moveTo(from) || !xdo({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    for (int step = 1; step <= 4; ++step) {
        // Each step is rounded to whole pixels, and the fourth lands exactly on to.
        if (!moveTo(from + (to - from) * step / 4))
            return false;
        TrayX11Desktop::waitUntil([] { return false; }, 30);
    }
    const bool up = xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    TrayX11Desktop::waitUntil([] { return false; }, 100);
    return up;
}
// Moves to the widget's centre in global coordinates and clicks button 1 there.
bool clickOn(QWidget* widget) {
    return moveTo(widget->mapToGlobal(widget->rect().center())) && xdo({QStringLiteral("click"), QStringLiteral("1")});
}
} // namespace

TEST_F(CaptureClientX11Test, SelectionWithARedRectangleReachesThePictureServerAndThePage) {
    // The pattern window at 300,250 puts known colours under the selection, so patternColour can
    // predict the sent pixels.
    PatternWindow pattern;
    pattern.move(300, 250);
    pattern.show();
    client->consoleBrowser()->runScript(QStringLiteral("document.getElementById('capture2').click();"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->captureWindow().isOpen(); }, 10000));
    TrayX11Desktop::waitUntil([] { return false; }, 300);
    CaptureWindow& tool = client->captureWindow();

    const QPoint origin = pattern.mapToGlobal(QPoint(0, 0));
    // The selection starts 40,20 inside the pattern window and is 160 by 90. The drag ends at top
    // left plus the size, one past the inclusive bottom right, yet the selection must equal region
    // exactly.
    const QRect region(origin + QPoint(40, 20), QSize(160, 90));
    ASSERT_TRUE(dragOnScreen(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height())));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.toolbar()->isVisible(); }));
    ASSERT_EQ(tool.selection().rect(), region);

    // A red rectangle from (20,15) to (120,70) inside the selection.
    ASSERT_TRUE(clickOn(tool.toolbar()->button(CaptureToolbar::Action::Rectangle)));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.tool() == ToolChoice::Tool::Rectangle; }));
    ASSERT_TRUE(dragOnScreen(region.topLeft() + QPoint(20, 15), region.topLeft() + QPoint(120, 70)));
    // Index 2 means the rectangle was committed on top of the frozen snapshot.
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.history().currentIndex() == 2; }));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tool.toolbar()->isVisible(); }));
    ASSERT_TRUE(clickOn(tool.toolbar()->button(CaptureToolbar::Action::Send)));

    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return service->pictures().uploads() == 1; }, 15000));
    const QString path = service->pictures().lastPath();
    // The picture server holds the upload as JPEG. Converting it to RGB32 makes its pixels
    // comparable with the pattern colours.
    const QImage sent = QImage::fromData(service->pictures().file(path), "JPEG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(sent.size(), region.size());
    int worst = 0;
    qint64 total = 0, counted = 0;
    for (int y = 0; y < sent.height(); ++y)
        for (int x = 0; x < sent.width(); ++x) {
            // A band two pixels wide on each side of the outline (20..120 by 15..70) is skipped,
            // since JPEG smears the red line into it.
            const bool nearOutline =
                x >= 18 && x <= 122 && y >= 13 && y <= 72 && !(x >= 22 && x <= 118 && y >= 17 && y <= 68);
            if (nearOutline)
                continue;
            // Picture pixels are offset by the selection's 40,20 inside the pattern window.
            const QColor want = patternColour(x + 40, y + 20), got = sent.pixelColor(x, y);
            const int error = std::max({std::abs(want.red() - got.red()), std::abs(want.green() - got.green()),
                                        std::abs(want.blue() - got.blue())});
            worst = std::max(worst, error);
            total += error;
            ++counted;
        }
    // JPEG of quality 80: close on average, a little further next to the red line's colour blocks.
    EXPECT_LE(double(total) / counted, 4.0);
    EXPECT_LE(worst, 48);
    // The outline is red: much redder than the pattern beneath it (JPEG softens a 1-pixel line).
    const auto redness = [](const QColor& c) { return c.red() - (c.green() + c.blue()) / 2; };
    const auto redder = [&](const QColor& got, const QColor& under) { return redness(got) - redness(under) > 40; };
    int red = 0, outline = 0;
    // Both loops visit the corners, so outline counts them twice, and red must match on every
    // visit.
    for (int x = 20; x <= 120; ++x)
        for (int y : {15, 70}) {
            ++outline;
            const QColor got = sent.pixelColor(x, y);
            red += redder(got, patternColour(x + 40, y + 20));
        }
    for (int y = 15; y <= 70; ++y)
        for (int x : {20, 120}) {
            ++outline;
            const QColor got = sent.pixelColor(x, y);
            red += redder(got, patternColour(x + 40, y + 20));
        }
    EXPECT_EQ(red, outline);
    // The page shows the picture's address in the conversation.
    const QString address = service->baseUrl() + QStringLiteral("/pic1/") + path;
    EXPECT_TRUE(
        TrayX11Desktop::waitUntil([&] { return consoleLog(QStringLiteral("chatLog")).contains(address); }, 10000))
        << consoleLog(QStringLiteral("chatLog")).toStdString();
    EXPECT_TRUE(client->capture().resultHanded());
}
