/*
 * Checks that ServiceConfig loads [service] from service.ini in the program directory. It falls
 * back to defaults when the file is missing and key by key when a value is invalid. It also checks
 * where the program directory helpers point: under TempHome for the running program, and under
 * XDG_DATA_HOME for the installed client.
 */
#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"

#include "TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace movari;

namespace {

using ServiceConfigTest = TempHome;

TEST_F(ServiceConfigTest, MissingFileGivesTheDemoDefaults) {
    const ServiceConfig c = ServiceConfig::load(dir());
    EXPECT_EQ(c.loginServer, QStringLiteral("http://127.0.0.1:18610"));
    // The picture server for a number is the login server with /pic and that number appended.
    EXPECT_EQ(c.pictureServerFor(QStringLiteral("3")), QStringLiteral("http://127.0.0.1:18610/pic3"));
    EXPECT_EQ(c.ipPlaceholder, QStringLiteral(" CZ88.NET"));
}

TEST_F(ServiceConfigTest, FileOverridesKeysAndBadKeysKeepDefaults) {
    // PictureServer is a template whose {n} is replaced by the number. The quotes around
    // IpPlaceholder are stripped, but the leading space inside them is kept.
    writeBytes("\\service.ini", "[service]\r\n"
                                "LoginServer=https://login.example.com\r\n"
                                "PictureServer=https://pic{n}.example.com/up\r\n"
                                "LoginKey=7\r\n"
                                "RelayKey=300\r\n"
                                "IpPlaceholder=\" NOWHERE\"\r\n");
    const ServiceConfig c = ServiceConfig::load(dir());
    const ServiceConfig d = ServiceConfig::defaults();
    EXPECT_EQ(c.loginServer, QStringLiteral("https://login.example.com"));
    EXPECT_EQ(c.pictureServerFor(QStringLiteral("12")), QStringLiteral("https://pic12.example.com/up"));
    EXPECT_EQ(c.loginKey, 7);
    EXPECT_EQ(c.relayKey, d.relayKey); // 300 is not a byte
    EXPECT_EQ(c.ipPlaceholder, QStringLiteral(" NOWHERE"));
    // Keys absent from the file keep their defaults, such as the web site, the updater name and an
    // empty proxy.
    EXPECT_EQ(c.webSite, d.webSite);
    EXPECT_EQ(c.updater, QStringLiteral("update"));
    EXPECT_TRUE(c.proxy.isEmpty());
}

TEST_F(ServiceConfigTest, ProgramFilesFollowTheHomeAndDropTheBackslash) {
    EXPECT_EQ(programDirectory(), dir());
    // The leading backslash of a program-relative name is dropped, and the rest is joined with a
    // slash.
    EXPECT_EQ(programFile(QStringLiteral("\\ldb.dll")), dir() + QStringLiteral("/ldb.dll"));
}

// The installed client's folder: $XDG_DATA_HOME/movari, else ~/.local/share/movari
// (a relative XDG_DATA_HOME does not count).
TEST(InstalledProgramDirectoryTest, FollowsXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Both the value and whether the variable was set are saved, because an empty but set variable
    // and an unset one are separate cases to restore.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/movari");
    const struct {
        const char* value; // nullptr: unset
        QString expected;
    } cases[] = {
        {"/srv/data", QStringLiteral("/srv/data/movari")},
        {"/srv/data/", QStringLiteral("/srv/data/movari")},
        {"relative/data", fallback},
        {"", fallback},
        {nullptr, fallback},
    };
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_DATA_HOME", c.value);
        else
            qunsetenv("XDG_DATA_HOME");
        // The variable is read at each call, so changing it between cases takes effect.
        EXPECT_EQ(installedProgramDirectory(), c.expected) << (c.value ? c.value : "(unset)");
    }
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
}

} // namespace
