#pragma once

// The real client on the test's X server with openbox and trayer, pointed at
// a demo service of its own: the fixture of the whole-client X11 tests.

#include "DemoClient.h"
#include "TempHome.h"
#include "TrayX11Desktop.h"

#include "app/ClientApp.h"
#include "core/ServiceConfig.h"
#include "service/DemoService.h"
#include "signin/SignIn.h"
#include "system/view/TrayHostWatch.h"
#include "system/view/TrayIcon.h"

#include <QRect>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

namespace movari {

class TrayClientTest : public TempHome {
protected:
    void SetUp() override {
        if (!trayDesktop().serverRunning())
            GTEST_SKIP() << "Xvfb could not start";
        TempHome::SetUp();
        ASSERT_TRUE(trayDesktop().startWindowManager()) << "openbox is missing";
        if (withTrayHost()) {
            ASSERT_TRUE(trayDesktop().startTrayHost()) << "trayer is missing";
            ASSERT_TRUE(TrayX11Desktop::waitUntil([] { return TrayHostWatch::currentHost() != 0; }));
        }
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(service->listen(0), 0);
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl()));
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->browsersReady(); }, 20000));
    }
    void TearDown() override {
        client.reset();
        service.reset();
        trayDesktop().stopAll();
        TempHome::TearDown();
    }
    // A desktop with a notification area (trayer), or one without any.
    virtual bool withTrayHost() const { return true; }
    // Signs in as demo/demo123 and waits for the console window.
    void signIn() {
        ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("demo"), QStringLiteral("demo123")));
        ASSERT_TRUE(TrayX11Desktop::waitUntil(
            [this] { return client->signIn().state() == SignIn::State::Ready && client->window().isVisible(); },
            60000));
    }
    // The icon's place once docked in the tray host (empty while it is not).
    QRect iconPlace() const {
        const QRect place = client->trayIcon().systemIcon().geometry();
        return place.topLeft().isNull() ? QRect() : place;
    }

    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<ClientApp> client;
};

} // namespace movari
