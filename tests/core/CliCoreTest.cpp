/*
 * Runs the command-line program at the path MOVARI_CLI names, once per command, against a
 * temporary home passed with --home. It checks exit codes, standard output, standard error and the
 * files left in the home. The run helper starts each process, waits up to 20 seconds and returns
 * the three results together. An optional function runs in the child before the program starts,
 * and one test uses it to make every file write fail. The file is compiled only when MOVARI_CLI is
 * defined.
 */
#ifdef MOVARI_CLI

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

class CliCore : public TempHome {
protected:
    struct Result {
        int exitCode;
        QString out;
        QString err;
    };
    // childSetup runs in the child process before the program starts.
    Result run(const QStringList& args, const std::function<void()>& childSetup = {}) {
        QProcess cli;
        if (childSetup)
            cli.setChildProcessModifier(childSetup);
        cli.start(QStringLiteral(MOVARI_CLI), QStringList{QStringLiteral("--home"), dir()} + args);
        EXPECT_TRUE(cli.waitForFinished(20000));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }
};

TEST_F(CliCore, SettingsCommandsWorkOnTheHome) {
    EXPECT_EQ(run({"settings", "get", "ms"}).out, QStringLiteral("\n")); // no file yet: empty value
    EXPECT_EQ(run({"settings", "set", "OnTop", "1"}).out,
              QStringLiteral("autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\n"));
    EXPECT_EQ(run({"settings", "get", "OnTop"}).out, QStringLiteral("1\n"));
    EXPECT_EQ(readBytes("\\peizhi.ini"),
              QByteArray("autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n"));
    // Exit code 2 marks a refused argument, and 12 is not accepted for OnTop.
    EXPECT_EQ(run({"settings", "set", "OnTop", "12"}).exitCode, 2);
    EXPECT_EQ(run({"settings", "set", "a", "b"}).exitCode, 2); // would overwrite part of "autoys"
    // reset writes the default line, in which OnTop is 0.
    run({"settings", "reset"});
    EXPECT_EQ(run({"settings", "get", "OnTop"}).out, QStringLiteral("0\n"));
}

TEST_F(CliCore, FileFailuresExitNonZeroWithTheMessage) {
    const QByteArray before = "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n";
    writeBytes("\\peizhi.ini", before);
    // No file of the command may grow past 0 bytes: every save fails as on a full disk.
    const auto noRoom = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
    };
    // Both a single value and a full reset must exit 1, print nothing to standard output, name the
    // file in the error and leave the file's bytes unchanged.
    for (const QStringList& args : {QStringList{"settings", "set", "ms", "2"}, QStringList{"settings", "reset"}}) {
        const Result r = run(args, noRoom);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Could not save"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("peizhi.ini"))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(readBytes("\\peizhi.ini"), before);
    }

    // A folder where the settings file should be cannot be read.
    ASSERT_TRUE(QFile::remove(path("peizhi.ini")));
    // A directory with the file's name makes the read fail, so even a read-only command exits 1
    // and names the file.
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("peizhi.ini")));
    const Result get = run({"settings", "get", "ms"});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_TRUE(get.err.contains(QStringLiteral("peizhi.ini"))) << get.err.toStdString();
    EXPECT_EQ(get.out, QString());
}

TEST_F(CliCore, TextCommandsPrintOneLine) {
    struct {
        QStringList args;
        QString out;
        int exitCode;
    } cases[] = {
        {{"jiami", "中a", "90"}, QStringLiteral("D68A003B\n"), 0},
        {{"xorhex", "", "7"}, QStringLiteral("\n"), 0},
        {{"xorhex", "a", "256"}, QString(), 2},
        {{"xorhex", "a", "x"}, QString(), 2},
    };
    // A key of 256, or one that is not a number, must give exit 2 and empty output. An empty text
    // gives an empty line.
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
    // chopped(1) drops the trailing newline so the scrambled text can be passed back as an
    // argument. Unscrambling must return the original text, with the space and the symbol.
    const QString scrambled = run({"scramble", "p@ss word"}).out.chopped(1);
    EXPECT_EQ(run({"unscramble", scrambled}).out, QStringLiteral("p@ss word\n"));
}

TEST_F(CliCore, AccountsListNamesTheSections) {
    // Section names are printed in file order and joined with commas.
    writeBytes("\\movari.ini", "[a1]\r\na1*mv%1=\r\n[b2]\r\nb2*mv%1=\r\n");
    EXPECT_EQ(run({"accounts", "list"}).out, QStringLiteral("a1,b2\n"));
}

TEST_F(CliCore, HelpGoesToStandardOutputAndExplainsTheEncodings) {
    for (const char* flag : {"--help", "-h"}) {
        const Result r = run({flag});
        EXPECT_EQ(r.exitCode, 0) << flag;
        EXPECT_TRUE(r.err.isEmpty()) << flag;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: movari-cli"))) << flag;
        // One explaining line each for the two encodings.
        for (const char* command : {"jiami TEXT KEY", "xorhex TEXT KEY"}) {
            // Exactly one help line must mention each usage, and that line must be more than 20
            // characters longer than the usage, so it carries an explanation.
            const QStringList lines = r.out.split('\n').filter(QString::fromLatin1(command));
            ASSERT_EQ(lines.size(), 1) << command;
            EXPECT_GT(lines[0].size(), qsizetype(strlen(command)) + 20) << command;
        }
    }
}

TEST_F(CliCore, BadInputGivesOneErrorLineAndNonZeroExit) {
    const struct {
        const char* name;
        QStringList args; // after --home DIR
        const char* error;
    } cases[] = {
        {"unknown setting read", {"settings", "get", "nope"}, "unknown setting nope"},
        {"unknown setting written", {"settings", "set", "nope", "1"}, "unknown setting nope"},
        {"not an IP address", {"ip", "example.org"}, "not an IP address: example.org"},
        {"address out of range", {"ip", "1.0.0.300"}, "not an IP address: 1.0.0.300"},
        {"request that does not parse", {"bridge", "{Tname:'x'"}, "does not parse"},
        {"unknown command", {"frobnicate"}, "unknown command frobnicate"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.name;
        // Counting newlines checks that there is exactly one error line.
        EXPECT_EQ(r.err.count('\n'), 1) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.error))) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
    }

    // A program directory that does not exist.
    QProcess cli;
    // This starts the process directly instead of through run, because run passes the existing
    // home.
    cli.start(QStringLiteral(MOVARI_CLI), {QStringLiteral("--home"), dir() + QStringLiteral("/missing"),
                                           QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("ms")});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_NE(cli.exitCode(), 0);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("no program directory"))) << err.toStdString();
    // The attempt must not create the missing directory.
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/missing")));
}

TEST_F(CliCore, ReadOnlyCommandsCreateNoFiles) {
    for (const QStringList& args : {QStringList{"accounts", "list"}, QStringList{"settings", "get", "ms"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, QStringLiteral("\n")) << args.join(' ').toStdString();
        // Hidden entries count too, so the command may leave no lock or temporary file behind.
        EXPECT_TRUE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << args.join(' ').toStdString();
    }
}

} // namespace

#endif
