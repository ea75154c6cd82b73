/*
 * Runs the built command-line client as a child process against a temporary program directory and
 * checks what its bridge command prints. Each run passes the directory through --home, reads
 * standard output and parses every non-empty line as one JSON object that asks the page either to
 * write a value into an element or to run a script. One run's stored data is what a later run in
 * the same test reads, so the runs inside a test depend on their order. The tests cover storing
 * and reading back a chat message, a directory the client may not write, and calls that carry no
 * request.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// dir() is the directory every run receives as --home; path() and dir() come from TempHome.
class CliBridgeTest : public TempHome {
protected:
    // Runs "movari-cli --home DIR bridge ARGS" and returns its output lines.
    // asUser: run as that user (setpriv), for a root test that needs permissions to bite.
    QList<QJsonObject> run(const QStringList& args, int* exitCode = nullptr, QString* errors = nullptr,
                           int asUser = -1) {
        QProcess cli;
        const QStringList cliArgs = QStringList{QStringLiteral("--home"), dir(), QStringLiteral("bridge")} + args;
        // With asUser, setpriv sets the real and effective user and group ids to that number and
        // drops supplementary groups before starting the client, so directory permissions apply to
        // the run as they would to that user.
        if (asUser >= 0)
            cli.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(asUser), QStringLiteral("--regid=%1").arg(asUser),
                                  QStringLiteral("--clear-groups"), QStringLiteral(MOVARI_CLI)} +
                          cliArgs);
        else
            cli.start(QStringLiteral(MOVARI_CLI), cliArgs);
        // A run gets 30 seconds; on a timeout the test fails, but whatever output arrived is still
        // parsed.
        EXPECT_TRUE(cli.waitForFinished(30000));
        if (exitCode)
            *exitCode = cli.exitCode();
        if (errors)
            *errors = QString::fromUtf8(cli.readAllStandardError());
        QList<QJsonObject> lines;
        // Lines are parsed one at a time; a line that is not JSON is reported with its text and
        // still added as an empty object, so the line count stays accurate.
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
    // Apostrophe, double quotes and a newline all have to survive storage and the JSON output
    // unchanged for the read-back check further down.
    const QString message = QStringLiteral("<p>it's \"quoted\"\nnext line</p>");
    auto lines = run({QStringLiteral("--context"), message,
                      QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',"
                                     "Iid:7,Wxaddtime:'2024-05-02 09:00:00'}\",WbData:'1',WbEle:'',"
                                     "Jcontrl:\"{JPra:'1',JFun:'added'}\"}")});
    // Storing answers with two lines: "[]" written into VbData, then the Jcontrl callback called
    // with an empty string.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("write")).toString(), QStringLiteral("VbData"));
    EXPECT_EQ(lines[0].value(QStringLiteral("value")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(lines[1].value(QStringLiteral("script")).toString(), QStringLiteral("added('')"));

    // The stored message comes back through the short form, text unchanged.
    lines = run({QStringLiteral("-VBWxChats,x,u1,7,bg1,o1")});
    // The short form carries the same u1, 7, bg1 and o1 values as the stored record, so it finds
    // that message and then calls AddLastChats().
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("value")).toString(), message);
    EXPECT_EQ(lines[1].value(QStringLiteral("script")).toString(), QStringLiteral("AddLastChats()"));
}

// A program directory that cannot be written: the agent's history is still
// read, and a write answers the not-stored form with the failure told.
TEST_F(CliBridgeTest, AReadOnlyProgramDirectoryAnswersReads) {
    const QString add = QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',"
                                       "Iid:7,Wxaddtime:'2024-05-02 09:00:00'}\",WbData:'1',WbEle:'',"
                                       "Jcontrl:\"{JPra:'1',JFun:'added'}\"}");
    // This first run still has full permissions and stores "<p>kept</p>" for the read-only run to
    // find.
    ASSERT_EQ(run({QStringLiteral("--context"), QStringLiteral("<p>kept</p>"), add}).size(), 2);

    // Root writes any folder: the client then runs as another user that owns the directory.
    int user = -1;
    // Root passes permission checks regardless of mode bits, so as root the directory and its
    // files are handed to uid 65534 and the client runs as that user; any other user is held back
    // by mode 0500 alone.
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "running as root without setpriv to run as another user";
        user = 65534;
        const QString parent = QFileInfo(dir()).absolutePath();
        ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0700), 0);
        for (const QString& name : QDir(dir()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_EQ(::chown(QFile::encodeName(path(QLatin1Char('\\') + name)).constData(), user, user), 0);
        ASSERT_EQ(::chown(QFile::encodeName(dir()).constData(), user, user), 0);
        // The client reaches the directory only through its parent, which must grant search
        // permission to others.
        ASSERT_TRUE(QFileInfo(parent).permissions() & QFile::ExeOther) << "the folder above is closed to others";
    }
    // Mode 0500 leaves the owner read and search but no write, so no file can be created or
    // removed in the directory.
    ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0500), 0);

    int exitCode = -1;
    QString errors;
    const auto read = run({QStringLiteral("-VBWxChats,x,u1,7,bg1,o1")}, &exitCode, &errors, user);
    int writeExit = -1;
    QString writeErrors;
    const auto write =
        run({QStringLiteral("--context"), QStringLiteral("<p>new</p>"), add}, &writeExit, &writeErrors, user);
    // The listing is taken while the directory is still read-only, so it shows what the two runs
    // left there.
    const QStringList beside = QDir(dir()).entryList(QDir::Files);

    ::chmod(QFile::encodeName(dir()).constData(), 0700);
    // Mode and owner are put back before any assertion, because a failing ASSERT returns at once
    // and would leave the directory locked.
    if (user >= 0)
        ::chown(QFile::encodeName(dir()).constData(), 0, 0);

    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_EQ(read.size(), 2) << errors.toStdString();
    EXPECT_EQ(read[0].value(QStringLiteral("value")).toString(), QStringLiteral("<p>kept</p>"));
    // The failed write exits with 1 and reports on standard error under the "movari-cli:" prefix,
    // yet it still prints its VbData line carrying the failure text.
    EXPECT_EQ(writeExit, 1);
    EXPECT_TRUE(writeErrors.contains(QStringLiteral("movari-cli:"))) << writeErrors.toStdString();
    ASSERT_FALSE(write.isEmpty());
    EXPECT_EQ(write[0].value(QStringLiteral("write")).toString(), QStringLiteral("VbData"));
    EXPECT_EQ(write[0].value(QStringLiteral("value")).toString(), QStringLiteral("[1|本地数据库写入失败]"));
    // The read-only runs must leave no "ldb.dll-shm" file beside the database.
    EXPECT_FALSE(beside.contains(QStringLiteral("ldb.dll-shm")));
}

// With no request, or --context with no value after it, the client prints nothing and exits with
// 2.
TEST_F(CliBridgeTest, RefusesAMissingRequest) {
    int exitCode = 0;
    EXPECT_TRUE(run({}, &exitCode).isEmpty());
    EXPECT_EQ(exitCode, 2);
    EXPECT_TRUE(run({QStringLiteral("--context")}, &exitCode).isEmpty());
    EXPECT_EQ(exitCode, 2);
}

} // namespace
