// The send-file dialog against the demo picture server, on the real engine.
#include "platform/QtTimerSource.h"
#include "service/DemoService.h"
#include "upload/FileSending.h"
#include "upload/view/SendFileDialog.h"

#include <QApplication>
#include <QHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Same event pump as in the other tests, with a 20-second default.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The console page as far as the dialog writes to it.
class RecordingConsole final : public Page {
public:
    // Scripts are kept in order and element values by id; reads answer at once from those values,
    // an unset id giving an empty string, while properties read as empty and are never stored.
    void runScript(const QString& script) override { scripts << script; }
    void setElementValue(const QString& id, const QString& value) override { elements[id] = value; }
    void readElementValue(const QString& id, std::function<void(QString)> done) override { done(elements.value(id)); }
    void readProperty(const QString&, const QString&, std::function<void(QString)> done) override { done(QString()); }
    void setProperty(const QString&, const QString&, const QString&) override {}

    QStringList scripts;
    QHash<QString, QString> elements;
};

// The text of a visible message box, or an empty string when none is shown; the tests wait for it
// to become non-empty.
QString openMessageText() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box->text();
    return QString();
}

void closeMessages() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->close();
}

class SendFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(service.listen(0), 0);
        sending.setConsolePage(&console);
        sending.setPictureServer([this]() -> QString { return service.baseUrl() + QStringLiteral("/pic1"); });
        // The factory creates the dialog without a parent and keeps it in a QPointer, which turns
        // null when the dialog deletes itself after the hand-over.
        sending.setDialogFactory([this](FileSending& s) { dialog = new SendFileDialog(s, nullptr); });
    }
    void TearDown() override {
        // Message boxes are closed first; then the dialog is deleted while sending and the other
        // members still exist, and deleting a null pointer does nothing.
        closeMessages();
        delete dialog.data();
    }

    QString writeFile(const QString& name, qsizetype bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Mostly 'x' with a letter every 997 bytes, so content changes along the file; byte 997
        // gets 'a' + 997 % 26 = 'a' + 9, which is 'j'.
        QByteArray content(bytes, 'x');
        for (qsizetype i = 0; i < bytes; i += 997)
            content[i] = char('a' + i % 26);
        file.write(content);
        return path;
    }

    // Opens the dialog as the console does and chooses the file through the
    // page at once, before the page may have loaded.
    void openAndChoose(const QString& path) {
        // Goes through the dialog factory, which must have set dialog.
        sending.openSendFileDialog(QStringLiteral("upload.jsp"));
        ASSERT_TRUE(dialog);
        // The choice is set before the chooser button is clicked, so the click takes this file.
        SendFileDialog::setNextChoiceForTesting(path);
        const QString name = QFileInfo(path).fileName();
        clickButton(QStringLiteral("选择文件.."));
        ASSERT_TRUE(waitFor([&] { return dialog && dialog->chosenNameShown() == name; }))
            << "the page's file field did not take the chosen file";
        // The chosen name also lands in the console page's file_name element.
        EXPECT_EQ(console.elements.value(QStringLiteral("file_name")), name);
    }

    void clickButton(const QString& text) {
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == text)
                button->click();
    }
    void clickSend() { clickButton(QStringLiteral("传送")); }

    // TearDown deletes the dialog before any member is destroyed, so the dialog never outlives the
    // FileSending it was given.
    demo::DemoService service{ServiceConfig::defaults()};
    QtTimerSource timers;
    RecordingConsole console;
    FileSending sending{timers};
    QPointer<SendFileDialog> dialog;
    QTemporaryDir dir;
};

} // namespace

TEST_F(SendFileDialogTest, ChosenFileGoesUpAndThePageGetsItsAddress) {
    // 3 * 1024 * 1024 = 3145728 bytes.
    const QString path = writeFile(QStringLiteral("report.txt"), 3 * 1024 * 1024);
    openAndChoose(path);
    clickSend();
    // The sending indicator shows right after the click, before the upload has finished.
    EXPECT_TRUE(dialog->sendingShown());
    ASSERT_TRUE(waitFor([&] { return console.scripts.contains(QStringLiteral("sendfile()")); }));
    const QString stored = service.pictures().lastPath();
    ASSERT_FALSE(stored.isEmpty());
    // capture_url is the picture server base, /pic1/ and the path the demo server stored the file
    // under.
    EXPECT_EQ(console.elements.value(QStringLiteral("capture_url")),
              service.baseUrl() + QStringLiteral("/pic1/") + stored);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(service.pictures().file(stored), original.readAll());
    // After the hand-over the dialog deletes itself and FileSending no longer counts as open.
    EXPECT_TRUE(waitFor([&] { return dialog.isNull(); })) << "the dialog stays after the hand-over";
    EXPECT_FALSE(sending.isOpen());
}

TEST_F(SendFileDialogTest, FileOverTheLimitIsRefusedAndCanBeChosenAnew) {
    // One byte more than the demo picture server's limit.
    openAndChoose(writeFile(QStringLiteral("big.zip"), demo::DemoPictureServer::MaxFileBytes + 1));
    clickSend();
    ASSERT_TRUE(waitFor([&] { return !openMessageText().isEmpty(); }));
    EXPECT_EQ(openMessageText(), QStringLiteral("您上传的文件过大"));
    // Nothing reached the server and the page got no send script.
    EXPECT_EQ(service.pictures().uploads(), 0);
    EXPECT_FALSE(console.scripts.contains(QStringLiteral("sendfile()")));
    ASSERT_TRUE(dialog);
    // The dialog is hidden and its chosen name cleared, but it still exists, so it can be opened
    // again with a new file.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->chosenNameShown().isEmpty());
    // Closed before reopening, so only the dialog is left to click through.
    closeMessages();

    // Opened again, the dialog takes a new file.
    openAndChoose(writeFile(QStringLiteral("small.png"), 2000));
    clickSend();
    ASSERT_TRUE(waitFor([&] { return console.scripts.contains(QStringLiteral("sendfile()")); }));
    EXPECT_EQ(service.pictures().uploads(), 1);
}

TEST_F(SendFileDialogTest, RefusedTypeIsNotSent) {
    openAndChoose(writeFile(QStringLiteral("setup.exe"), 100));
    clickSend();
    ASSERT_TRUE(waitFor([&] { return !openMessageText().isEmpty(); }));
    EXPECT_EQ(openMessageText(), QStringLiteral("exe类型文件不能发送"));
    // One round of events lets the dialog update before the indicator is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->sendingShown());
    // Nothing went up, even given time.
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(service.pictures().uploads(), 0);
    // After a refused type the dialog stays open for another choice.
    EXPECT_TRUE(dialog->isVisible());
}

// The chooser opens in the picture folder, never in the program directory
// (whose movari.ini and jilu.ini would be one click from the visitor), even
// when the client was started from there.
TEST_F(SendFileDialogTest, TheChooserOpensInThePictureFolderNotTheProgramDirectory) {
    QTemporaryDir home;
    QTemporaryDir program;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    // The old values are saved so they can be put back once the chooser has been looked up.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldProgram = qgetenv("MOVARI_HOME");
    const QString oldCurrent = QDir::currentPath();
    // Home, config, program location and current directory all move into temporary folders, with a
    // Pictures folder under the temporary home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("MOVARI_HOME", program.path().toUtf8());
    QDir::setCurrent(program.path());
    sending.openSendFileDialog(QStringLiteral("upload.jsp"));
    ASSERT_TRUE(dialog);
    clickButton(QStringLiteral("选择文件.."));
    // Looked up by its object name among the dialog's children.
    auto* chooser = dialog->findChild<QFileDialog*>(QStringLiteral("sendFileChooser"));
    // Restored before the checks below, so a failing check does not leave the process with the
    // temporary locations.
    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("MOVARI_HOME", oldProgram);
    ASSERT_NE(chooser, nullptr);
    // The folder expected is Pictures under the temporary home, not the program folder that is
    // also the current directory.
    EXPECT_EQ(chooser->directory().absolutePath(), QDir(home.path()).absoluteFilePath(QStringLiteral("Pictures")));
    // Closes the chooser so it does not stay open after the test.
    chooser->reject();
}

