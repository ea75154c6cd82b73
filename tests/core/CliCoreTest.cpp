#ifdef MOVARI_CLI

#include "TempHome.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

class CliCore : public TempHome {
protected:
    struct Result {
        int exitCode;
        QString out;
    };
    Result run(const QStringList& args) {
        QProcess cli;
        cli.start(QStringLiteral(MOVARI_CLI), QStringList{QStringLiteral("--home"), dir()} + args);
        EXPECT_TRUE(cli.waitForFinished(20000));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput())};
    }
};

TEST_F(CliCore, SettingsCommandsWorkOnTheHome) {
    EXPECT_EQ(run({"settings", "get", "ms"}).out, QStringLiteral("\n")); // no file yet: empty value
    EXPECT_EQ(run({"settings", "set", "OnTop", "1"}).out,
              QStringLiteral("autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\n"));
    EXPECT_EQ(run({"settings", "get", "OnTop"}).out, QStringLiteral("1\n"));
    EXPECT_EQ(readBytes("\\peizhi.ini"),
              QByteArray("autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n"));
    EXPECT_EQ(run({"settings", "set", "OnTop", "12"}).exitCode, 2);
    EXPECT_EQ(run({"settings", "set", "a", "b"}).exitCode, 2); // would overwrite part of "autoys"
    run({"settings", "reset"});
    EXPECT_EQ(run({"settings", "get", "OnTop"}).out, QStringLiteral("0\n"));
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
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
    const QString scrambled = run({"scramble", "p@ss word"}).out.chopped(1);
    EXPECT_EQ(run({"unscramble", scrambled}).out, QStringLiteral("p@ss word\n"));
}

TEST_F(CliCore, AccountsListNamesTheSections) {
    writeBytes("\\movari.ini", "[a1]\r\na1*mv%1=\r\n[b2]\r\nb2*mv%1=\r\n");
    EXPECT_EQ(run({"accounts", "list"}).out, QStringLiteral("a1,b2\n"));
}

} // namespace

#endif
