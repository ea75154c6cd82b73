// The console's "发送文件" button through the real client and engine: the
// dialog opens over the console, the file goes to the demo picture server and
// the console shows its address.
#include "DemoClient.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "upload/view/SendFileDialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Same event pump as in the other tests, here with a 30-second default.
bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Runs the script and pumps events until its callback fires; if it never does within the wait, the
// empty result is returned.
QString evaluate(WebEngineBrowser& browser, const QString& script) {
    QString result;
    bool done = false;
    browser.evaluate(script, [&](const QString& value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done; });
    return result;
}

// Only a visible dialog counts, so a hidden or closed one reads as nullptr; the test uses that to
// see the dialog go.
SendFileDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<SendFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Matches the exact label and clicks every button that carries it.
void click(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            button->click();
}

class SendFileClientTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        // listen(0) picks a free port and returns it; 0 means it failed.
        ASSERT_NE(service->listen(0), 0);
        // The ini points the client at the demo service, with the picture server under the same
        // base; the expected console line uses its pic1 path.
        ASSERT_TRUE(democlient::pointAtDemoService(
            path(QStringLiteral("\\service.ini")), service->baseUrl(),
            QStringLiteral("PictureServer=%1/pic{n}\n").arg(service->baseUrl())));
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        ASSERT_TRUE(waitFor([this] { return client->browsersReady(); }));
        ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("demo"), QStringLiteral("demo123")));
        // Signs in with the demo account and waits for the Ready state, so the test starts from a
        // signed-in console.
        ASSERT_TRUE(waitFor([this] { return client->signIn().state() == SignIn::State::Ready; }));
    }
    void TearDown() override {
        // The client goes first, while the service it talks to still exists, then the temporary
        // home.
        client.reset();
        service.reset();
        TempHome::TearDown();
    }

    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<ClientApp> client;
};

// The picture server answers the bare address, as text/html or text/plain:
// the console gets exactly that address either way.
class SendFileAnswerTest : public SendFileClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendFileAnswerTest, ConsoleButtonSendsAFileAndThePageShowsItsAddress) {
    // The parameter chooses plain-text answers (true) or HTML ones (false); the console line must
    // be the same for both.
    service->pictures().setPlainTextAnswers(GetParam());
    const QString file = path(QStringLiteral("\\notes.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("meeting at ten\n");
    }
    // The trailing 'ok' gives the script a value, so the evaluate callback has a result to return.
    evaluate(*client->consoleBrowser(), QStringLiteral("document.getElementById('sendFile').click(); 'ok'"));
    ASSERT_TRUE(waitFor([] { return openDialog() != nullptr; }));
    SendFileDialog* dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文件传送"));
    // Placed over the console: right of and below its corner.
    EXPECT_GT(dialog->pos().x(), client->window().frameGeometry().left());
    EXPECT_GT(dialog->pos().y(), client->window().frameGeometry().top());

    // Set before the click, so the chooser button takes this file.
    SendFileDialog::setNextChoiceForTesting(file);
    click(dialog, QStringLiteral("选择文件.."));
    ASSERT_TRUE(waitFor([&] { return dialog->chosenNameShown() == QStringLiteral("notes.txt"); }));
    click(dialog, QStringLiteral("传送"));
    ASSERT_TRUE(waitFor([this] { return service->pictures().uploads() == 1; }));
    const QString stored = service->pictures().lastPath();
    EXPECT_EQ(service->pictures().file(stored), QByteArray("meeting at ten\n"));

    // The expected line joins the file's name with the demo base, /pic1/ and the path under which
    // the demo server stored the file.
    const QString line = QStringLiteral("[文件] notes.txt ") + service->baseUrl() + QStringLiteral("/pic1/") + stored;
    // Polled, since the address reaches the chat log some time after the upload.
    EXPECT_TRUE(waitFor([&] {
        return evaluate(*client->consoleBrowser(), QStringLiteral("document.getElementById('chatLog').textContent"))
            .contains(line);
    })) << "the console did not show the file's address";
    EXPECT_TRUE(waitFor([] { return openDialog() == nullptr; }));
}

// Names the two instances TextPlain and TextHtml after the parameter.
INSTANTIATE_TEST_SUITE_P(AnswerType, SendFileAnswerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TextPlain" : "TextHtml");
                         });

} // namespace
