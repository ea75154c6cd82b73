#pragma once

// The real client in a temporary program directory, pointed at a demo
// service of its own on an ephemeral port, as the end-to-end tests use it.

#include "DemoClient.h"
#include "TempHome.h"
#include "WebTestSupport.h"

#include "app/ClientApp.h"
#include "core/ServiceConfig.h"
#include "service/DemoService.h"
#include "signin/SignIn.h"

#include <gtest/gtest.h>

#include <memory>

namespace movari::webtest {

class DemoClientTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        m_service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(m_service->listen(0), 0);
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), m_service->baseUrl()));
        m_client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        beforeStart(*m_client);
        m_client->start();
        ASSERT_TRUE(waitFor([this] { return m_client->browsersReady(); }, 10000));
    }
    void TearDown() override {
        m_client.reset();
        m_service.reset();
        TempHome::TearDown();
    }
    // What a test sets on the client before it starts.
    virtual void beforeStart(ClientApp& client) { Q_UNUSED(client); }
    // Signs in as demo/demo123 and waits for the console.
    void signIn() {
        ASSERT_TRUE(democlient::typeAndPress(*m_client, QStringLiteral("demo"), QStringLiteral("demo123")));
        ASSERT_TRUE(waitFor([this] { return m_client->signIn().state() == SignIn::State::Ready; }));
    }

    std::unique_ptr<demo::DemoService> m_service;
    std::unique_ptr<ClientApp> m_client;
};

} // namespace movari::webtest
