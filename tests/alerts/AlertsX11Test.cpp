// Alerts of the whole client on a real X server with a window manager and a
// tray host: the tray icon flashing, the conversation panel opening at the
// flashing icon, the tip window at the bottom right without taking the focus.

#include "DemoClient.h"
#include "TempHome.h"
#include "TrayClientTest.h"
#include "TrayX11Desktop.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "system/view/TrayHostWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>


#include <set>

using namespace movari;

namespace {

class AlertsX11Test : public TrayClientTest {
protected:
    void SetUp() override {
        TrayClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        signIn();
        ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !iconPlace().isEmpty(); })) << "the icon never docked";
    }

    // Runs a script in the console page (its result is not waited for).
    void page(const QString& script) { client->consoleBrowser()->runScript(script); }
    static QString activeWindow() {
        QString out;
        TrayX11Desktop::xdotool({QStringLiteral("getactivewindow")}, &out);
        return out.trimmed();
    }
};

// The console window's client area on the screen, as the X server last told Qt.
QPoint placeOnScreen(const QWidget& window) {
    return window.geometry().topLeft();
}

// Waits until the place stays the same for half a second.
QPoint settledPlace(const QWidget& window) {
    QPoint last = placeOnScreen(window);
    for (int i = 0; i < 40; ++i) {
        QPoint now;
        TrayX11Desktop::waitUntil([] { return false; }, 500);
        now = placeOnScreen(window);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

TEST_F(AlertsX11Test, ShakeEndsWhereTheWindowStartedFrameIncluded) {
    // Where the sign-in left the console: the first shake comes before any move of the agent's.
    QWidget& window = client->window();
    const QPoint before = settledPlace(window);
    for (int shake = 1; shake <= 2; ++shake) {
        page(QStringLiteral("movarivb.Zhendong1();"));
        EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->windowRules().windowShake().running(); }, 5000));
        ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->windowRules().windowShake().running(); }, 5000));
        EXPECT_EQ(settledPlace(window), before) << "after shake " << shake;
    }
    // Hidden to the tray, a shake brings the window back where it was.
    window.close();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return !window.isVisible(); }));
    page(QStringLiteral("movarivb.Zhendong1();"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return window.isVisible(); }, 5000));
    TrayX11Desktop::waitUntil([this] { return !client->windowRules().windowShake().running(); }, 5000);
    EXPECT_EQ(settledPlace(window), before) << "after a shake from the tray";
}

TEST_F(AlertsX11Test, TrayIconFlashesAndThePanelOpensWhenThePointerRestsOnIt) {
    std::set<qint64> icons;
    QObject::connect(&client->trayModel(), &TrayIconModel::changed, client.get(),
                     [&] { icons.insert(client->trayIcon().systemIcon().icon().cacheKey()); });
    page(QStringLiteral("movarivb.tishi(3); movarivb.xiaoxi_tishi('V9', '访客9', '广州', '1', '你好', '0');"
                        "movarivb.shanshuo(1, 0);"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return client->alertDesk().center().flashing() && icons.size() >= 2; }))
        << "the icon did not alternate";
    ASSERT_EQ(client->alertDesk().panel().rows().size(), 1u);

    const QPoint centre = iconPlace().center();
    ASSERT_TRUE(TrayX11Desktop::xdotool(
        {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    QWidget* panel = client->alertDesk().panelWidget();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return panel->isVisible(); })) << "the panel did not open";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(panel->frameGeometry())) << "the panel lies outside the screen";
    // It opens at the icon: the nearer edge lies within a panel's height of it.
    EXPECT_LT(std::abs(panel->geometry().center().y() - centre.y()), panel->height());

    // Moving the pointer away closes it.
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&] { return !panel->isVisible(); }, 5000));
}

TEST_F(AlertsX11Test, TipAppearsAtTheBottomRightWithoutTakingTheFocus) {
    // Another window the agent types in.
    QLineEdit editor;
    editor.setWindowTitle(QStringLiteral("editor"));
    editor.resize(300, 40);
    editor.move(100, 100);
    editor.show();
    const QString editorWindow = QString::number(editor.winId());
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), editorWindow}));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return activeWindow() == editorWindow && editor.hasFocus(); }));

    page(QStringLiteral("movarivb.showtishi1(1, '有1个访客上线！');"));
    QWidget* tip = client->alertDesk().tipWidget();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return tip->isVisible() && client->alertDesk().tip().alpha() == 255; }));
    const QRect screen = tip->screen()->geometry();
    const QRect place = tip->geometry();
    EXPECT_TRUE(screen.contains(place));
    EXPECT_GT(place.left(), screen.center().x());
    EXPECT_GT(place.top(), screen.center().y());
    EXPECT_LE(screen.right() - place.right(), 60);
    EXPECT_LE(screen.bottom() - place.bottom(), 60);

    // The reminder face too; the focus stays in the editor all along.
    page(QStringLiteral("movarivb.showtishi1(2, '');"));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return client->alertDesk().tip().face() == TipWindow::Face::Reminder; }));
    TrayX11Desktop::waitUntil([] { return false; }, 1000);
    EXPECT_EQ(activeWindow(), editorWindow);
    EXPECT_TRUE(editor.hasFocus());
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("type"), QStringLiteral("abc")}));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&] { return editor.text() == QLatin1String("abc"); }, 5000))
        << editor.text().toStdString();
}

} // namespace
