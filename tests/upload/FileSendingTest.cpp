// The send-file rules on fake timers: the type test, the name watch, the wait
// for the answer page and the hand-over to the console page.
#include "upload/FileSending.h"

#include "FakeTimerSource.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// An empty refusal means the file name is accepted.
struct TypeCase {
    const char* fileName;
    const char* refusal;
};

class TypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeTest, LastThreeCharactersAreLookedForInTheList) {
    // Case is ignored ("photo.JPG" passes and "a.PDF" is refused as pdf). Only the last three
    // characters are looked up, so "ocx" is found inside "docx" and "peg" inside "jpeg". Names
    // without a dot also give three characters, as in "README" giving "dme".
    EXPECT_EQ(FileSending::typeRefusal(QString::fromUtf8(GetParam().fileName)), QString::fromUtf8(GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(FileNames, TypeTest,
                         ::testing::Values(TypeCase{"photo.JPG", ""}, TypeCase{"C:\\fakepath\\notes.txt", ""},
                                           TypeCase{"setup.exe", "exe类型文件不能发送"},
                                           TypeCase{"control.ocx", ""},       // inside "docx"
                                           TypeCase{"picture.jpeg", ""},      // "peg"
                                           TypeCase{"archive.7z", ".7z类型文件不能发送"},
                                           TypeCase{"README", "dme类型文件不能发送"}, // no extension
                                           TypeCase{"Makefile", "ile类型文件不能发送"},
                                           TypeCase{"a.PDF", "pdf类型文件不能发送"}));

TEST(AnswerPage, TextIsTheDocumentTextWithoutSurroundingSpace) {
    // Surrounding spaces and line breaks are dropped while inner spaces are kept; text that is
    // only white space gives an empty string.
    EXPECT_EQ(FileSending::answerText(QStringLiteral("\n\nfiles/ab.txt\r\n")), QStringLiteral("files/ab.txt"));
    EXPECT_EQ(FileSending::answerText(QStringLiteral("files/a b.txt")), QStringLiteral("files/a b.txt"));
    EXPECT_EQ(FileSending::answerText(QStringLiteral(" \n ")), QString());
}

TEST(ShownName, IsThePartAfterTheLastBackslash) {
    // A name without a backslash comes back whole.
    EXPECT_EQ(FileSending::shownName(QStringLiteral("C:\\fakepath\\a b.doc")), QStringLiteral("a b.doc"));
    EXPECT_EQ(FileSending::shownName(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
}

// Stands in for the upload page. It records loads and chosen paths and answers each read at once
// with the current field value or answer text.
class FakePage final : public UploadPage {
public:
    void load(const QUrl& address) override { loaded << address; }
    void chooseFile(const QString& path) override { choices << path; }
    void readChosenPath(std::function<void(QString)> done) override { done(fieldValue); }
    // The page goes to the answer, which has no file field.
    void submit() override {
        ++submits;
        fieldValue.clear();
    }
    void readAnswerText(std::function<void(QString)> done) override { done(answer); }

    QList<QUrl> loaded;
    QStringList choices;
    QString fieldValue;
    int submits = 0;
    QString answer;
};

// Records what the dialog shows. Closing is kept apart from hiding, so the tests can tell a hidden
// dialog that stays loaded from a closed one.
class FakeView final : public SendFileView {
public:
    void showDialog() override { visible = true; }
    void hideDialog() override { visible = false; }
    void closeDialog() override {
        visible = false;
        closed = true;
    }
    void showChosenName(const QString& n) override { name = n; }
    void showChooseWarning(bool shown) override { warning = shown; }
    void showSending(bool s) override { sending = s; }
    void tellAgent(const QString& text) override { messages << text; }
    void logicGone() override {}

    bool visible = false;
    bool closed = false;
    QString name;
    bool warning = false;
    bool sending = false;
    QStringList messages;
};

// Stands in for the console page: scripts are listed in order, element values are stored by id,
// and property reads always give an empty string.
class FakeConsole final : public Page {
public:
    void runScript(const QString& script) override { scripts << script; }
    void setElementValue(const QString& id, const QString& value) override { elements[id] = value; }
    void readElementValue(const QString& id, std::function<void(QString)> done) override { done(elements.value(id)); }
    void readProperty(const QString&, const QString&, std::function<void(QString)> done) override { done(QString()); }
    void setProperty(const QString&, const QString&, const QString&) override {}

    QStringList scripts;
    QHash<QString, QString> elements;
};

// The upload page and answered paths are joined to this base with a "/".
const QString Server = QStringLiteral("http://pic.example:8080/pic1");
// The answer document's text as the engine gives it: the server's text, maybe with a line break.
QString answerPage(const QString& text) {
    return text + QStringLiteral("\n");
}

class FileSendingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog factory attaches the fake view and page when the dialog opens, and opening
        // already happens here, so each test starts with the upload page loaded once and the
        // dialog shown.
        sending.setConsolePage(&console);
        sending.setPictureServer([] { return Server; });
        sending.setDialogFactory([this](FileSending& s) { s.attach(&view, &page); });
        sending.openSendFileDialog(QStringLiteral("upload.jsp"));
    }
    // The agent chooses a file; the page's field reports it on the next watch tick.
    void choose(const QString& fieldValue) {
        // The local path is built from the shown name, and the field is set before the one
        // name-watch tick, so that tick reads the new value.
        sending.startChoosing();
        sending.fileChosen(QStringLiteral("/home/agent/") + FileSending::shownName(fieldValue));
        page.fieldValue = fieldValue;
        timers.advance(FileSending::NameWatchIntervalMs);
    }

    FakeTimerSource timers;
    FakePage page;
    FakeView view;
    FakeConsole console;
    FileSending sending{timers};
};

TEST_F(FileSendingTest, OpeningLoadsTheUploadPageOfThePictureServer) {
    ASSERT_EQ(page.loaded.size(), 1);
    EXPECT_EQ(page.loaded[0], QUrl(Server + QStringLiteral("/upload.jsp")));
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(sending.isOpen());
}

TEST_F(FileSendingTest, ChosenFileIsShownAndToldToTheConsole) {
    choose(QStringLiteral("C:\\fakepath\\photo.JPG"));
    // The page gets the full local path, while the view and the console's file_name element get
    // only the shown name.
    EXPECT_EQ(page.choices, QStringList{QStringLiteral("/home/agent/photo.JPG")});
    EXPECT_EQ(view.name, QStringLiteral("photo.JPG"));
    EXPECT_EQ(console.elements.value(QStringLiteral("file_name")), QStringLiteral("photo.JPG"));
}

TEST_F(FileSendingTest, SendingWithoutAFileWarnsAndSendsNothing) {
    // With no file chosen, sending shows the choose warning and submits nothing.
    sending.sendChosen();
    EXPECT_TRUE(view.warning);
    EXPECT_EQ(page.submits, 0);
    // Choosing hides the warning again.
    sending.startChoosing();
    EXPECT_FALSE(view.warning);
}

TEST_F(FileSendingTest, RefusedTypeIsToldAndNotSent) {
    choose(QStringLiteral("C:\\fakepath\\setup.exe"));
    // A refused type is told to the agent with the refusal text; nothing is submitted and the
    // sending state stays off.
    sending.sendChosen();
    EXPECT_EQ(view.messages, QStringList{QStringLiteral("exe类型文件不能发送")});
    EXPECT_EQ(page.submits, 0);
    EXPECT_FALSE(view.sending);
}

TEST_F(FileSendingTest, AnswerIsHandedToTheConsoleAfterTheDialogHides) {
    choose(QStringLiteral("C:\\fakepath\\notes.docx"));
    sending.sendChosen();
    // A file that passes the type test is submitted once, and the dialog shows it is sending.
    EXPECT_EQ(page.submits, 1);
    EXPECT_TRUE(view.sending);

    // No answer yet: the dialog waits, still shown.
    timers.advance(3000);
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(console.scripts.isEmpty());

    page.answer = answerPage(QStringLiteral("files/77.doc"));
    // One answer-wait tick after the text arrives hides the dialog and clears the sending state,
    // but nothing is handed over yet.
    timers.advance(FileSending::AnswerWaitIntervalMs);
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(view.sending);
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(console.scripts.isEmpty());

    timers.advance(FileSending::HandoverIntervalMs);
    // The hand-over tick joins the answered path to the server base, puts it in capture_url, runs
    // sendfile() and closes the dialog.
    EXPECT_EQ(console.elements.value(QStringLiteral("capture_url")), Server + QStringLiteral("/files/77.doc"));
    EXPECT_EQ(console.scripts, QStringList{QStringLiteral("sendfile()")});
    EXPECT_TRUE(view.closed);
    EXPECT_FALSE(sending.isOpen());

    // Handed over once only.
    timers.advance(5000);
    EXPECT_EQ(console.scripts.size(), 1);
}

TEST_F(FileSendingTest, SizeRefusalIsToldAndTheDialogStaysLoadedAndHidden) {
    choose(QStringLiteral("C:\\fakepath\\big.zip"));
    sending.sendChosen();
    page.answer = answerPage(QStringLiteral("您上传的文件最大不能超过5M!!"));
    // The server's size message is replaced by a shorter one for the agent. The chosen name is
    // cleared, and the dialog is hidden but not closed.
    timers.advance(FileSending::AnswerWaitIntervalMs + FileSending::HandoverIntervalMs);
    EXPECT_EQ(view.messages, QStringList{QStringLiteral("您上传的文件过大")});
    EXPECT_TRUE(view.name.isEmpty());
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(console.scripts.isEmpty());
    timers.advance(5000);
    EXPECT_EQ(view.messages.size(), 1);

    // Opened again: the page is loaded anew and a new file can be sent.
    page.answer.clear();
    // Opening again loads the page a second time, and a new file can be sent (the second submit).
    sending.openSendFileDialog(QStringLiteral("upload.jsp"));
    EXPECT_EQ(page.loaded.size(), 2);
    EXPECT_TRUE(view.visible);
    choose(QStringLiteral("C:\\fakepath\\small.png"));
    sending.sendChosen();
    EXPECT_EQ(page.submits, 2);
}

TEST_F(FileSendingTest, ClosingTheDialogWhileSendingHandsNothingOver) {
    choose(QStringLiteral("C:\\fakepath\\notes.txt"));
    sending.sendChosen();
    // Closing the dialog during the wait drops it, so even an answer that arrives later is never
    // handed over.
    sending.dialogClosed();
    page.answer = answerPage(QStringLiteral("files/1.txt"));
    timers.advance(5000);
    EXPECT_TRUE(console.scripts.isEmpty());
    EXPECT_FALSE(sending.isOpen());
}

} // namespace
