#include "TempHome.h"

#include "app/ClientApp.h"
#include "core/Startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The client up to its login window; the browsers are never created because
// no test here runs the event loop.
class ClientAppTest : public TempHome {
protected:
    void startWith(const QByteArray& settingsLine) {
        writeBytes(QStringLiteral("\\peizhi.ini"), settingsLine);
        app = std::make_unique<ClientApp>(dir(), ServiceConfig::defaults());
        app->start();
    }
    template <typename T> T* child(const char* name) { return app->window().findChild<T*>(QString::fromLatin1(name)); }
    std::unique_ptr<ClientApp> app;
};

TEST_F(ClientAppTest, LoginWindowIsOnTopWhateverTheOnTopSetting) {
    for (const char* line : {"autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n",
                             "autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n"}) {
        startWith(line);
        EXPECT_TRUE(app->window().isTopmost()) << line;
        EXPECT_EQ(app->settings().menu().onTop, QByteArray(line).contains("OnTop:1")) << line;
        // Changing the setting while the login window shows keeps it on top.
        app->settings().toggleOnTop();
        EXPECT_TRUE(app->window().isTopmost()) << line;
    }
}

TEST_F(ClientAppTest, RestoringTheDefaultsClearsTheAutoLoginAndAutoStartBoxes) {
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:1,ms:1,\r\n");
    auto* account = child<QComboBox>("accountBox");
    auto* password = child<QLineEdit>("passwordBox");
    auto* autoLogin = child<QCheckBox>("autoLoginBox");
    auto* autoStart = child<QCheckBox>("autoStartBox");
    ASSERT_TRUE(account && password && autoLogin && autoStart);
    account->setEditText(QStringLiteral("agent01"));
    password->setText(QStringLiteral("s3cret!"));
    autoLogin->click();
    autoStart->click();
    ASSERT_TRUE(autoLogin->isChecked());
    ASSERT_TRUE(autoStart->isChecked());
    ASSERT_TRUE(app->signIn().autoLoginRunning());

    app->settings().restoreDefaults();
    EXPECT_FALSE(autoLogin->isChecked());
    EXPECT_FALSE(autoStart->isChecked());
    EXPECT_FALSE(app->form().autoLogin);
    EXPECT_FALSE(app->form().autoStart);
    EXPECT_FALSE(app->signIn().autoLoginRunning());
    EXPECT_FALSE(app->settings().menu().autoLogin);
}

TEST_F(ClientAppTest, AutoStartBoxAndTrayEntryFollowTheAutostartEntry) {
    const QString entry = path(QStringLiteral("xdg-config/autostart/movari.desktop"));
    ASSERT_EQ(app, nullptr);
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    ASSERT_EQ(app->autoStart().entryPath(), entry);
    auto* box = child<QCheckBox>("autoStartBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    // The box writes the entry (starting this client with its directory) and "kjqd".
    box->click();
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(app->autoStart().storedCommand().contains(QStringLiteral("MOVARI_HOME=") + dir()));
    EXPECT_TRUE(app->settings().menu().autoStart);
    EXPECT_EQ(app->settings().value(Settings::AutoStartKey), QStringLiteral("1"));

    // The tray entry flips the box: the entry goes, "kjqd" stays.
    QAction* tray = app->trayMenu().entry(QStringLiteral("autoStart"));
    ASSERT_NE(tray, nullptr);
    tray->trigger();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(app->settings().menu().autoStart);
    EXPECT_EQ(app->settings().value(Settings::AutoStartKey), QStringLiteral("1"));
    tray->trigger();
    EXPECT_TRUE(QFile::exists(entry));

    // The next start finds the entry: the box is checked, the entry left as it is.
    writeBytes(QStringLiteral("xdg-config/autostart/movari.desktop"), "[Desktop Entry]\nExec=/elsewhere/movari\n");
    app.reset();
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    box = child<QCheckBox>("autoStartBox");
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(app->settings().menu().autoStart);
    EXPECT_EQ(readBytes(QStringLiteral("xdg-config/autostart/movari.desktop")), "[Desktop Entry]\nExec=/elsewhere/movari\n");

    // Restoring the defaults unchecks it and removes the entry.
    app->settings().restoreDefaults();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(ClientAppTest, RestoreDefaultsEntryAsksBeforeRestoring) {
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:2,\r\n");
    auto* entry = app->window().findChild<QAction*>(QStringLiteral("restoreDefaultsAction"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("配置初始化"));
    entry->trigger();
    QWidget* question = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("clientQuestion") && w->isVisible())
            question = w;
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("您确定要还原默认配置吗?"));
    question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:1,"));
}

TEST_F(ClientAppTest, ModeChosenOnTheLoginWindowIsSavedAndShown) {
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    app->settings().chooseWorkbench();
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:2,"));
    EXPECT_TRUE(app->settings().menu().workbench);
    app->settings().chooseConcise();
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:1,"));
}

TEST(ConsoleWindowView, ConsoleLayoutKeepsOnTopOnlyWhenAsked) {
    for (bool onTop : {false, true}) {
        // The labels are declared after the window, so they leave it before it goes.
        ConsoleWindow window;
        QLabel login(QStringLiteral("login"));
        login.resize(300, 200);
        QLabel console(QStringLiteral("console"));
        window.setLoginView(&login);
        window.addConsoleView(&console);
        window.show();
        EXPECT_TRUE(window.isTopmost());
        window.showConsoleLayout(onTop);
        EXPECT_TRUE(window.consoleLayout());
        EXPECT_EQ(window.isTopmost(), onTop);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(console.isVisible());
        window.setTopmost(!onTop);
        EXPECT_EQ(window.isTopmost(), !onTop);
        EXPECT_TRUE(window.isVisible());
    }
}

} // namespace
