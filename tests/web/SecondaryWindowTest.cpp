// The secondary browser windows on the real browser engine, with pages of the
// demo service: a page in one window runs script in the console page, and the
// closing script kept for a window runs in the other window's page.

#include "WebTestSupport.h"

#include "console/TrustedOrigins.h"
#include "console/view/SecondaryWindow.h"
#include "console/view/SecondaryWindowSet.h"

#include <gtest/gtest.h>

using namespace movari;
using namespace movari::webtest;

namespace {

class SecondaryWindowTest : public ::testing::Test, public SecondaryWindowSurroundings {
protected:
    QRect mainWindowTwips() const override { return QRect(1500, 1500, 15000, 12000); }
    bool trusted(const QUrl& address) const override { return origins.contains(address); }
    void runInConsole(const QString& script) override { console->runScript(script); }
    QUrl consoleAddress() const override { return QUrl(); }
    void confirmInBrowserWindow(const QString&, const QString&) override {}
    void openOutside(const QString&) override {}
    void equip(SecondaryWindow&) override {}

    void SetUp() override {
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(service->listen(0), 0);
        origins.add(QUrl(service->baseUrl()));
        console = std::make_unique<WebEngineBrowser>(nullptr);
        console->navigate(page(QStringLiteral("console")));
        ASSERT_TRUE(waitFor([this] { return evaluate(*console, QStringLiteral("typeof note")) == "function"; }));

        windows = std::make_unique<SecondaryWindowSet>(96.0, *this);
    }
    void TearDown() override {
        windows.reset();
        console.reset();
        service.reset();
    }

    QString page(const QString& name) const {
        return service->baseUrl() + QStringLiteral("/console/window.html?w=") + name;
    }
    // Waits until the window's page has loaded and has its movarivb.
    bool ready(SecondaryKind kind) {
        return waitFor([this, kind] {
            SecondaryWindow* w = windows->window(kind);
            return w && evaluate(w->browser(), QStringLiteral("typeof window.movarivb + typeof note")) ==
                            QStringLiteral("objectfunction");
        });
    }
    static QString notes(WebEngineBrowser& browser) {
        return evaluate(browser, QStringLiteral("document.getElementById('notes').textContent"));
    }

    std::unique_ptr<demo::DemoService> service;
    TrustedOrigins origins;
    std::unique_ptr<WebEngineBrowser> console;
    std::unique_ptr<SecondaryWindowSet> windows;
};

} // namespace

TEST_F(SecondaryWindowTest, PagesRunScriptsInTheConsoleAndClosingScriptsRunInTheOtherWindow) {
    windows->openBrowserWindow(QStringLiteral("新窗口"), {}, page(QStringLiteral("WbFrm")));
    windows->openScriptedWindow(QStringLiteral("调用"), {QString(), QStringLiteral("6000"), QStringLiteral("4500")},
                                page(QStringLiteral("webdiaoyong")), QStringLiteral("note('webdiaoyong closed')"));
    ASSERT_TRUE(ready(SecondaryKind::Browser));
    ASSERT_TRUE(ready(SecondaryKind::Scripted));
    SecondaryWindow* browserWindow = windows->window(SecondaryKind::Browser);
    SecondaryWindow* scripted = windows->window(SecondaryKind::Scripted);
    EXPECT_EQ(browserWindow->windowTitle(), QStringLiteral("新窗口"));

    // Empty size texts: the default size, centred on the main window, 400 twips below its top.
    const QRect placed = browserWindow->geometryTwips();
    EXPECT_NEAR(placed.width(), 10360, 15);
    EXPECT_NEAR(placed.height(), 8098, 15);
    EXPECT_NEAR(placed.top(), 1900, 15);
    EXPECT_NEAR(placed.center().x(), 1500 + 7500, 30);
    EXPECT_NEAR(scripted->geometryTwips().width(), 6000, 15);

    // The page in the second window leaves a note in the console's page.
    evaluate(scripted->browser(), QStringLiteral("movarivb.TopWbFrm(\"note('from webdiaoyong')\"); 1"));
    EXPECT_TRUE(waitFor([this] { return notes(*console).contains(QStringLiteral("from webdiaoyong")); }));
    // And one in the browser window's page, which is visible.
    evaluate(scripted->browser(), QStringLiteral("movarivb.QtFrmJs('WbFrm', \"note('to WbFrm')\"); 1"));
    EXPECT_TRUE(
        waitFor([browserWindow] { return notes(browserWindow->browser()).contains(QStringLiteral("to WbFrm")); }));

    // A page opens the third window with an address relative to its own.
    evaluate(scripted->browser(),
             QStringLiteral("movarivb.Showwebdiaoyong3('三', '', '', '', 'window.html?w=webdiaoyong3', ''); 1"));
    ASSERT_TRUE(ready(SecondaryKind::ThirdScripted));
    EXPECT_EQ(windows->window(SecondaryKind::ThirdScripted)->browser().url(),
              QUrl(page(QStringLiteral("webdiaoyong3"))));

    // The page closes its own window: the kept script runs in the browser window's page.
    evaluate(scripted->browser(), QStringLiteral("movarivb.closeX(); 1"));
    EXPECT_TRUE(waitFor([this] { return windows->window(SecondaryKind::Scripted) == nullptr; }));
    EXPECT_TRUE(waitFor(
        [browserWindow] { return notes(browserWindow->browser()).contains(QStringLiteral("webdiaoyong closed")); }));

    // Hidden windows stay; a script for a hidden window is dropped.
    windows->hideAll();
    ASSERT_NE(windows->window(SecondaryKind::Browser), nullptr);
    EXPECT_FALSE(browserWindow->isVisible());
}

TEST_F(SecondaryWindowTest, OnlyWebAddressesAreLoadedAndUntrustedPagesGetNoClientObject) {
    windows->openBrowserWindow(QStringLiteral("x"), {}, QStringLiteral("file:///etc/passwd"));
    SecondaryWindow* w = windows->window(SecondaryKind::Browser);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->browser().url().isEmpty() || w->browser().url().scheme() != QLatin1String("file"));

    // The same page from an address the console never trusted (127.0.0.1 instead of localhost, or the reverse).
    QUrl other(page(QStringLiteral("WbFrm")));
    other.setHost(other.host() == QLatin1String("127.0.0.1") ? QStringLiteral("localhost")
                                                             : QStringLiteral("127.0.0.1"));
    windows->openBrowserWindow(QStringLiteral("x"), {}, other.toString());
    ASSERT_TRUE(
        waitFor([w] { return evaluate(w->browser(), QStringLiteral("typeof note")) == QStringLiteral("function"); }));
    EXPECT_EQ(evaluate(w->browser(), QStringLiteral("typeof window.movarivb")), QStringLiteral("undefined"));
}
