/*
 * Tests AutoStart, which keeps a desktop autostart entry in step with a settings check box. The
 * fixture stands in for the surroundings and logs each box, tray-mark and setting call to a list,
 * so tests can check the calls and their order. Table tests check the static helpers: which Exec
 * commands count as on, how arguments are quoted into an Exec value, and where the entry goes
 * under XDG_CONFIG_HOME. The instance is checked on writing, removing and reading the entry at
 * start-up.
 */
#include "system/AutoStart.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The autostart entry in a temporary directory; the box, tray mark and
// setting are noted.
class AutoStartTest : public TempHome, public AutoStartSurroundings {
protected:
    // TempHome's SetUp runs first so path() points into the fresh temporary directory. The home
    // path holds a space, so every Exec written must quote it.
    void SetUp() override {
        TempHome::SetUp();
        autoStart =
            std::make_unique<AutoStart>(path(QStringLiteral("autostart/movari.desktop")),
                                        QStringLiteral("/opt/movari/movari"), QStringLiteral("/home/a b/mv"), *this);
    }

    // Calling boxChanged here mirrors a real box whose handler fires when it is set from code.
    // syncAtStart's box update therefore goes through the same handler as a click.
    void setAutoStartBox(bool on) override {
        calls << (on ? QStringLiteral("box on") : QStringLiteral("box off"));
        // The box's handler runs as the real box's would.
        autoStart->boxChanged(on);
    }
    void setAutoStartTrayCheck(bool on) override {
        calls << (on ? QStringLiteral("tray on") : QStringLiteral("tray off"));
    }
    // Logs the store under the fixed tag kjqd so the call order can be compared.
    void storeAutoStartSetting() override { calls << QStringLiteral("kjqd"); }

    // Makes sure the autostart directory exists, then writes the entry bytes exactly as given.
    void writeEntry(const QByteArray& text) {
        QDir().mkpath(path(QStringLiteral("autostart")));
        writeBytes(QStringLiteral("autostart/movari.desktop"), text);
    }

    std::unique_ptr<AutoStart> autoStart;
    QStringList calls;
};

} // namespace

// An empty or blank command is off, and so is any command containing the lower-case marker guanbi,
// whether in a path or as an option. The match is case-sensitive, so Guanbi still counts as on.
TEST_F(AutoStartTest, WhatCountsAsOn) {
    const struct {
        const char* command;
        bool on;
    } cases[] = {
        {"/opt/movari/movari", true},
        {"", false},
        {"     ", false},
        {"/home/x/guanbi/movari", false},
        {"movari --guanbi", false},
        {"/home/x/Guanbi/movari", true}, // the marker is matched as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoStart::countsAsOn(QString::fromUtf8(c.command)), c.on) << c.command;
}

// Expected values are C literals, so "\\\\" is two backslashes in the text. An argument with a
// space, quote, $, backtick or backslash is wrapped in double quotes. Each quote, $ or backtick
// then gets two backslashes in front, and a backslash becomes four. % is always doubled, quoted or
// not. The empty argument becomes "" so it still fills a slot.
TEST_F(AutoStartTest, ExecArgumentsAreQuotedAndEscaped) {
    const struct {
        const char* argument;
        const char* exec;
    } cases[] = {
        {"/opt/movari/movari", "/opt/movari/movari"},
        {"/home/a b/movari", "\"/home/a b/movari\""},
        {"/x/say \"hi\"", "\"/x/say \\\\\"hi\\\\\"\""},
        {"/x/$HOME`id`", "\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {"/x/a\\b", "\"/x/a\\\\\\\\b\""},
        {"/x/100%", "/x/100%%"},
        {"/x/1 00%", "\"/x/1 00%%\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoStart::execValue({QString::fromUtf8(c.argument)}), QString::fromUtf8(c.exec)) << c.argument;
}

// Checking writes a [Desktop Entry] of Type=Application whose Exec sets MOVARI_HOME through env,
// quoted because the home holds a space. The setting is stored before the tray mark is set.
TEST_F(AutoStartTest, CheckingWritesTheEntryUncheckingRemovesIt) {
    autoStart->boxChanged(true);
    ASSERT_TRUE(exists(QStringLiteral("autostart/movari.desktop")));
    const QString text = QString::fromUtf8(readBytes(QStringLiteral("autostart/movari.desktop")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_EQ(AutoStart::execIn(text), QStringLiteral("env \"MOVARI_HOME=/home/a b/mv\" /opt/movari/movari"));
    EXPECT_TRUE(autoStart->isOn());
    EXPECT_EQ(calls, (QStringList{"kjqd", "tray on"}));

    calls.clear();
    autoStart->boxChanged(false);
    EXPECT_FALSE(exists(QStringLiteral("autostart/movari.desktop")));
    EXPECT_FALSE(autoStart->isOn());
    // Unchecking leaves the setting alone.
    EXPECT_EQ(calls, (QStringList{"tray off"}));
}

// Each case starts from no file, and syncAtStart must only read. Only an Exec in the [Desktop
// Entry] group counts, so one under an action group leaves the box off. An entry pointing at
// another program path still counts as on.
TEST_F(AutoStartTest, StartUpSetsTheBoxFromTheEntryWithoutWritingIt) {
    const struct {
        const char* name;
        QByteArray entry; // empty: no file
        QStringList calls;
    } cases[] = {
        {"no entry", {}, {"box off", "tray off"}},
        {"entry on", "[Desktop Entry]\nType=Application\nExec=/somewhere/else/movari\n", {"box on", "tray on"}},
        {"blank command", "[Desktop Entry]\nExec=   \n", {"box off", "tray off"}},
        {"guanbi in the path", "[Desktop Entry]\nExec=/home/x/guanbi/movari\n", {"box off", "tray off"}},
        {"Exec of another group only", "[Desktop Action x]\nExec=/opt/movari\n", {"box off", "tray off"}},
    };
    for (const auto& c : cases) {
        // Removed each round so a case without an entry does not see the file left by the previous
        // one.
        QFile::remove(path(QStringLiteral("autostart/movari.desktop")));
        if (!c.entry.isEmpty())
            writeEntry(c.entry);
        calls.clear();
        autoStart->syncAtStart();
        EXPECT_EQ(calls, c.calls) << c.name;
        // The entry on disk is as it was: not rewritten, not removed.
        if (!c.entry.isEmpty())
            EXPECT_EQ(readBytes(QStringLiteral("autostart/movari.desktop")), c.entry) << c.name;
        else
            EXPECT_FALSE(exists(QStringLiteral("autostart/movari.desktop"))) << c.name;
    }
    // After start-up the box writes again.
    autoStart->boxChanged(true);
    // Shows that writing works again after syncAtStart: the action-only file from the last case is
    // replaced by this install's entry.
    EXPECT_EQ(AutoStart::execIn(QString::fromUtf8(readBytes(QStringLiteral("autostart/movari.desktop")))),
              QStringLiteral("env \"MOVARI_HOME=/home/a b/mv\" /opt/movari/movari"));
}

// An absolute XDG_CONFIG_HOME is used as given. A relative or unset one is ignored and the entry
// falls back to .config under the home directory. The previous value is put back at the end, but a
// previously empty value is left unset.
TEST_F(AutoStartTest, EntryGoesUnderTheXdgConfigHome) {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(AutoStart::defaultEntryPath(), QStringLiteral("/tmp/cfg/autostart/movari.desktop"));
    qputenv("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_TRUE(AutoStart::defaultEntryPath().endsWith(QStringLiteral("/.config/autostart/movari.desktop")));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(AutoStart::defaultEntryPath().endsWith(QStringLiteral("/.config/autostart/movari.desktop")));
    if (!old.isEmpty())
        qputenv("XDG_CONFIG_HOME", old);
}
