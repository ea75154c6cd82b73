// The screenshot asked for by the console page of the demo service, on a real
// X server: the page's button calls jietu1, Esc ends the capture, the page hears of it.

#include "DemoClient.h"
#include "TempHome.h"
#include "TrayX11Desktop.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class CaptureClientX11Test : public TempHome {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server";
        TempHome::SetUp();
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(service->listen(0), 0);
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl()));
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->browsersReady(); }, 20000));
        ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("demo"), QStringLiteral("demo123")));
        ASSERT_TRUE(TrayX11Desktop::waitUntil(
            [this] { return client->signIn().state() == SignIn::State::Ready && client->window().isVisible(); },
            60000));
    }
    void TearDown() override {
        client.reset();
        service.reset();
        TempHome::TearDown();
    }

    // The console's log line area, as text.
    QString consoleLog() {
        QString text;
        bool done = false;
        client->consoleBrowser()->page().readElementProperty(QStringLiteral("log"), QStringLiteral("innerHTML"),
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
    client->consoleBrowser()->runScript(QStringLiteral("document.getElementById('capture2').click();"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->captureWindow().isOpen(); }, 10000));
    EXPECT_TRUE(client->window().isMinimized());
    TrayX11Desktop::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->captureWindow().isOpen(); }));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isMinimized(); }));
    EXPECT_TRUE(
        TrayX11Desktop::waitUntil([this] { return consoleLog().contains(QStringLiteral("截图已取消")); }, 10000));
    EXPECT_TRUE(client->capture().resultHanded());
}
