// The real client signs in against the demo service with "记住密码" while the
// desktop runs a keyring (a private D-Bus session with gnome-keyring-daemon):
// the files keep no password, and the next start shows it in full.

#include "DemoClient.h"
#include "EventWait.h"
#include "PrivateKeyring.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "core/PasswordKeyring.h"
#include "core/SecretServiceKeyring.h"
#include "service/DemoService.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace movari;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new PrivateKeyringEnvironment);

class SignInKeyringTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        if (!PrivateKeyringEnvironment::whyNot.isEmpty())
            GTEST_SKIP() << PrivateKeyringEnvironment::whyNot.toStdString();
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(service->listen(0), 0);
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl()));
    }
    void TearDown() override {
        client.reset();
        service.reset();
        TempHome::TearDown();
    }

    void startClient() {
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        ASSERT_TRUE(waitForEvents([this] { return client->browsersReady(); }, 20000));
    }

    std::optional<QString> inKeyring(const QString& key) {
        return readFromKeyring(SecretServiceKeyring::serviceFor(dir()), key);
    }

    mode_t mode(const char* name) const {
        struct stat st {};
        if (::stat(QFile::encodeName(path(QString::fromLatin1(name))).constData(), &st) != 0)
            return 0;
        return st.st_mode & 0777;
    }

    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<ClientApp> client;
};

TEST_F(SignInKeyringTest, RememberedNonAsciiPasswordComesBackInFull) {
    const QString password = QStringLiteral("pä密ss word");
    startClient();
    auto* remember = client->window().findChild<QCheckBox*>(QStringLiteral("rememberPasswordBox"));
    ASSERT_NE(remember, nullptr);
    remember->click(); // "记住密码"
    ASSERT_TRUE(remember->isChecked());
    ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("demo3"), password));
    ASSERT_TRUE(waitForEvents([this] { return client->signIn().state() == SignIn::State::Ready; }, 60000))
        << "state " << int(client->signIn().state());

    ASSERT_TRUE(waitForEvents([&] { return inKeyring(QStringLiteral("demo3*mv")) == password; }));
    // Both files keep their lines with the password field empty, and are the owner's alone.
    ASSERT_TRUE(waitForEvents([this] { return readBytes("\\jilu.ini") == "10demo3+mv%\r\n"; }))
        << readBytes("\\jilu.ini").toStdString();
    EXPECT_EQ(readBytes("\\movari.ini"), QByteArray("[demo3]\r\ndemo3*mv%1=\r\n"));
    EXPECT_EQ(mode("\\movari.ini"), mode_t(0600));
    EXPECT_EQ(mode("\\jilu.ini"), mode_t(0600));

    // The next start shows the remembered password, every character of it.
    client.reset();
    startClient();
    auto* passwordBox = client->window().findChild<QLineEdit*>(QStringLiteral("passwordBox"));
    ASSERT_NE(passwordBox, nullptr);
    EXPECT_TRUE(waitForEvents([&] { return passwordBox->text() == password; })) << passwordBox->text().toStdString();
    EXPECT_TRUE(client->window().findChild<QCheckBox*>(QStringLiteral("rememberPasswordBox"))->isChecked());
    // And it signs in with it.
    client->window().findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    EXPECT_TRUE(waitForEvents([this] { return client->signIn().state() == SignIn::State::Ready; }, 60000))
        << "state " << int(client->signIn().state());
}

} // namespace
