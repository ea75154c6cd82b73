#include "TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class CliBridgeTest : public TempHome {
protected:
    // Runs "movari-cli --home DIR bridge ARGS" and returns its output lines.
    QList<QJsonObject> run(const QStringList& args, int* exitCode = nullptr) {
        QProcess cli;
        cli.start(QStringLiteral(MOVARI_CLI),
                  QStringList{QStringLiteral("--home"), dir(), QStringLiteral("bridge")} + args);
        EXPECT_TRUE(cli.waitForFinished(30000));
        if (exitCode)
            *exitCode = cli.exitCode();
        QList<QJsonObject> lines;
        for (const QByteArray& line : cli.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            lines << doc.object();
        }
        return lines;
    }
};

TEST_F(CliBridgeTest, PrintsWritesAndScriptsInOrder) {
    const QString message = QStringLiteral("<p>it's \"quoted\"\nnext line</p>");
    auto lines = run({QStringLiteral("--context"), message,
                      QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',"
                                     "Iid:7,Wxaddtime:'2024-05-02 09:00:00'}\",WbData:'1',WbEle:'',"
                                     "Jcontrl:\"{JPra:'1',JFun:'added'}\"}")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("write")).toString(), QStringLiteral("VbData"));
    EXPECT_EQ(lines[0].value(QStringLiteral("value")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(lines[1].value(QStringLiteral("script")).toString(), QStringLiteral("added('')"));

    // The stored message comes back through the short form, text unchanged.
    lines = run({QStringLiteral("-VBWxChats,x,u1,7,bg1,o1")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("value")).toString(), message);
    EXPECT_EQ(lines[1].value(QStringLiteral("script")).toString(), QStringLiteral("AddLastChats()"));
}

TEST_F(CliBridgeTest, RefusesAMissingRequest) {
    int exitCode = 0;
    EXPECT_TRUE(run({}, &exitCode).isEmpty());
    EXPECT_EQ(exitCode, 2);
    EXPECT_TRUE(run({QStringLiteral("--context")}, &exitCode).isEmpty());
    EXPECT_EQ(exitCode, 2);
}

} // namespace
