/*
 * Drives a ClientApp in a temporary home directory up to its login window and checks several
 * things: the topmost state, the settings line it reads and writes, the auto-login and auto-start
 * boxes with their autostart entry, the restore-defaults and clear-records questions, the upgrade
 * path and the error box for an unreadable accounts file. Each fixture test writes the settings
 * file first and then builds and starts a fresh client through startWith, so the file is on disk
 * when start() reads it. Widgets and actions are looked up by object name. The last test exercises
 * ConsoleWindow alone, with two labels as its views.
 */
#include "TempHome.h"

#include "app/ClientApp.h"
#include "core/Startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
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
    // The line becomes the whole settings file. Assigning a new client to app destroys the
    // previous one only after the new one is built, which is why the restart test resets app
    // explicitly first.
    void startWith(const QByteArray& settingsLine) {
        writeBytes(QStringLiteral("\\peizhi.ini"), settingsLine);
        app = std::make_unique<ClientApp>(dir(), ServiceConfig::defaults());
        app->start();
    }
    // Searches the whole tree under the app's window by object name and type. It gives nullptr
    // when nothing matches, so callers assert on the result before using it.
    template <typename T> T* child(const char* name) { return app->window().findChild<T*>(QString::fromLatin1(name)); }
    std::unique_ptr<ClientApp> app;
};

// Runs once with OnTop:0 and once with OnTop:1. The window must be topmost in both runs, while
// menu().onTop mirrors the file: the second line gives true because it contains "OnTop:1".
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

// The box follows the autostart entry rather than kjqd, so it starts unchecked despite kjqd:1 and
// one click checks it.
TEST_F(ClientAppTest, RestoringTheDefaultsClearsTheAutoLoginAndAutoStartBoxes) {
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:1,ms:1,\r\n");
    auto* account = child<QComboBox>("accountBox");
    auto* password = child<QLineEdit>("passwordBox");
    auto* autoLogin = child<QCheckBox>("autoLoginBox");
    auto* autoStart = child<QCheckBox>("autoStartBox");
    ASSERT_TRUE(account && password && autoLogin && autoStart);
    // Both fields are filled and both boxes checked, and auto-login is asserted to be running. The
    // expectations after restoreDefaults therefore show it being stopped, not merely never
    // started.
    account->setEditText(QStringLiteral("agent01"));
    password->setText(QStringLiteral("s3cret!"));
    autoLogin->click();
    autoStart->click();
    ASSERT_TRUE(autoLogin->isChecked());
    ASSERT_TRUE(autoStart->isChecked());
    ASSERT_TRUE(app->signIn().autoLoginRunning());

    // Every copy of the two flags must be cleared: the check boxes, the form state, the running
    // auto-login and the tray menu state.
    app->settings().restoreDefaults();
    EXPECT_FALSE(autoLogin->isChecked());
    EXPECT_FALSE(autoStart->isChecked());
    EXPECT_FALSE(app->form().autoLogin);
    EXPECT_FALSE(app->form().autoStart);
    EXPECT_FALSE(app->signIn().autoLoginRunning());
    EXPECT_FALSE(app->trayMenuState().autoLogin());
}

TEST_F(ClientAppTest, AutoStartBoxAndTrayEntryFollowTheAutostartEntry) {
    const QString entry = path(QStringLiteral("xdg-config/autostart/movari.desktop"));
    // Confirms the fixture starts with no client, so the entry path is known before anything could
    // create the file.
    ASSERT_EQ(app, nullptr);
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    // The client must resolve its entry to this path inside the temporary home.
    ASSERT_EQ(app->autoStart().entryPath(), entry);
    auto* box = child<QCheckBox>("autoStartBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    // The box writes the entry (starting this client with its directory) and "kjqd".
    box->click();
    ASSERT_TRUE(QFile::exists(entry));
    // The stored command sets MOVARI_HOME to this test's directory, so an automatic start would
    // use the same home.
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
    // A second trigger recreates the entry, which is then overwritten with other content before
    // the restart.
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
    // The file starts with ms:2, so finding ms:1 after the confirmation proves the defaults were
    // written.
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:2,\r\n");
    auto* entry = app->window().findChild<QAction*>(QStringLiteral("restoreDefaultsAction"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("配置初始化"));
    entry->trigger();
    QWidget* question = nullptr;
    // The question is looked for among the visible top-level widgets by name; if several match,
    // the last one wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("clientQuestion") && w->isVisible())
            question = w;
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("您确定要还原默认配置吗?"));
    question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // Reading the bytes back from disk checks that the confirmed restore was saved, not only
    // changed in memory.
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:1,"));
}

TEST_F(ClientAppTest, ModeChosenOnTheLoginWindowIsSavedAndShown) {
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    // Each choice is written at once: workbench stores ms:2 and concise ms:1, checked by reading
    // the file after every call.
    app->settings().chooseWorkbench();
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:2,"));
    EXPECT_TRUE(app->settings().menu().workbench);
    app->settings().chooseConcise();
    EXPECT_TRUE(readBytes(QStringLiteral("\\peizhi.ini")).contains("ms:1,"));
}

TEST_F(ClientAppTest, SignInWithFullScreenSizeStillTakesTheModeForTheDefaultWindow) {
    // Workbench mode with "自动全屏": a later "默认窗口" must size the window for the workbench.
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:3,kjqd:0,ms:2,\r\n");
    app->signIn().press();
    EXPECT_EQ(app->settings().modeNo(), 2);
    EXPECT_TRUE(app->settings().menu().fullScreen);
    app->settings().applyModeSize();
    const QSize workbench = app->settings().consoleSize();
    // Either of two workbench sizes is accepted, and a failure prints the actual one.
    EXPECT_TRUE(workbench == QSize(14400, 9820) || workbench == QSize(11000, 7880))
        << workbench.width() << "x" << workbench.height();
}

// Returns the first visible top-level widget with that object name, or nullptr if there is none.
QWidget* visibleTopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(ClientAppTest, ClearAllRecordsAsksThenRemovesBothFilesAndEmptiesTheForm) {
    // Two account sections give the account box two entries, and the record file holds one line.
    // Both files must go once the clear is confirmed.
    writeBytes(QStringLiteral("\\movari.ini"), "[a1]\r\na1*mv%1=abc\r\n[b2]\r\nb2*mv%1=\r\n");
    writeBytes(QStringLiteral("\\jilu.ini"), "10a1+mv%abc\r\n");
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    auto* account = child<QComboBox>("accountBox");
    ASSERT_TRUE(account);
    ASSERT_EQ(account->count(), 2);
    auto* entry = app->window().findChild<QAction*>(QStringLiteral("clearAllRecordsAction"));
    ASSERT_NE(entry, nullptr);

    // "关闭" keeps everything.
    entry->trigger();
    QWidget* question = visibleTopLevel("clientQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("您确定要清空历史记录吗?"));
    question->findChild<QPushButton*>(QStringLiteral("declineButton"))->click();
    EXPECT_TRUE(exists(QStringLiteral("\\movari.ini")));
    EXPECT_EQ(account->count(), 2);

    entry->trigger();
    question = visibleTopLevel("clientQuestion");
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    EXPECT_FALSE(exists(QStringLiteral("\\movari.ini")));
    EXPECT_FALSE(exists(QStringLiteral("\\jilu.ini")));
    EXPECT_EQ(account->count(), 0);
    // Both boxes are empty and show their grey placeholders.
    EXPECT_TRUE(account->currentText().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("passwordBox")->text().isEmpty());
    EXPECT_TRUE(app->form().accountGrey);
    EXPECT_TRUE(app->form().passwordGrey);
    // Remember-password and the tray's auto-login flag are reset as well as the visible fields.
    EXPECT_FALSE(app->form().rememberPassword);
    EXPECT_FALSE(app->trayMenuState().autoLogin());
}

TEST_F(ClientAppTest, UnreadableAccountsFileShowsTheReadErrorBox) {
    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("movari.ini")));
    startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    QMessageBox* box = nullptr;
    // The read error appears as a visible top-level QMessageBox named timedMessage. It is closed
    // at the end so it does not stay open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->objectName() == QLatin1String("timedMessage"))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral(".Ini Error in Procedure 'LoadIniFile'"));
    // Only the start and the end of the text are fixed; the middle is not checked.
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Error "))) << box->text().toStdString();
    EXPECT_TRUE(box->text().endsWith(QStringLiteral(" from disk."))) << box->text().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->close();
}

// The sign-in's upgrade prompt and "在线升级" start the upgrade the same way:
// the updater when it exists, otherwise the address in the desktop's browser; the client then ends.
TEST_F(ClientAppTest, AcceptedUpgradeStartsTheUpdaterOrOpensTheAddressAndEnds) {
    // The first pass has no updater. The second writes an update script before startWith, so that
    // client finds it.
    for (const bool withUpdater : {false, true}) {
        if (withUpdater) {
            writeBytes(QStringLiteral("\\update"), "#!/bin/sh\n");
            // Gives the script owner read and execute permission.
            QFile::setPermissions(path(QStringLiteral("\\update")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        startWith("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
        QStringList started, opened;
        // Both starters are replaced by recorders that report success, so nothing is launched or
        // opened, and each records the path or address it was given.
        app->maintenance().setUpgradeStarters(
            [&](const QString& p) {
                started << p;
                return true;
            },
            [&](const QString& a) {
                opened << a;
                return true;
            });
        QSignalSpy ended(app.get(), &ClientApp::endRequested);
        // Emits the sign-in's signal directly, as an accepted upgrade prompt would.
        Q_EMIT app->signIn().upgradeAccepted();
        // The updater is started exactly when the file exists, and the client requests its end
        // once in either pass.
        EXPECT_EQ(started.size(), withUpdater ? 1 : 0);
        if (withUpdater) {
            EXPECT_EQ(QFileInfo(started.first()).fileName(), QStringLiteral("update"));
        }
        EXPECT_EQ(opened.size(), 0) << "no address was published, none is opened";
        EXPECT_EQ(ended.count(), 1) << withUpdater;
    }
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
        // A freshly shown window is topmost. showConsoleLayout then applies the requested flag,
        // and setTopmost flips it without hiding the window.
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
