/*
 * SingleInstance claims a directory with a lock file and a local server whose name is derived from
 * the directory. A later claim on the same directory gets AnotherRuns and connects to that server,
 * and the first instance emits activationRequested. The tests check that a directory is free again
 * after its owner is destroyed, and that a lock left by an ended process does not block a claim.
 * They also check that separate directories get separate servers and that other connections are
 * not counted as activations.
 */
#include "system/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace movari;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QString lockPath() const { return QDir(dir.path()).filePath(SingleInstance::LockFileName); }

    QTemporaryDir dir;
};

// The id of a process that has ended.
qint64 deadProcessId() {
    // Starts "true" and waits until it ends, so the returned id is of a process that has finished.
    // It returns 0 if the process could not start.
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

TEST_F(SingleInstanceTest, SecondStartHandsOverToTheFirst) {
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim(), SingleInstance::Outcome::First);
    EXPECT_TRUE(QFile::exists(lockPath()));
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::AnotherRuns);
    // The activation is handled in the event loop, so wait keeps it running until the signal
    // arrives.
    EXPECT_TRUE(activations.wait(5000));
    EXPECT_EQ(activations.count(), 1);

    // A trailing slash still names the same directory, and therefore the same running instance.
    SingleInstance third(dir.path() + QStringLiteral("/"));
    EXPECT_EQ(third.claim(), SingleInstance::Outcome::AnotherRuns);
    EXPECT_TRUE(activations.wait(5000));
    EXPECT_EQ(activations.count(), 2);
}

TEST_F(SingleInstanceTest, DirectoryIsFreeAgainWhenTheFirstEnds) {
    {
        SingleInstance first(dir.path());
        ASSERT_EQ(first.claim(), SingleInstance::Outcome::First);
    }
    // Destroying the owner removes its lock file.
    EXPECT_FALSE(QFile::exists(lockPath()));
    SingleInstance next(dir.path());
    EXPECT_EQ(next.claim(), SingleInstance::Outcome::First);
}

TEST_F(SingleInstanceTest, LockOfACrashedClientDoesNotBlock) {
    const qint64 pid = deadProcessId();
    ASSERT_GT(pid, 0);
    QFile lock(lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // One per line: the ended process's id, the application name and this host's name.
    lock.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();

    auto first = std::make_unique<SingleInstance>(dir.path());
    EXPECT_EQ(first->claim(), SingleInstance::Outcome::First);
    QSignalSpy activations(first.get(), &SingleInstance::activationRequested);
    SingleInstance second(dir.path());
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::AnotherRuns);
    EXPECT_TRUE(activations.wait(5000));
}

TEST_F(SingleInstanceTest, OtherDirectoriesRunTheirOwnClient) {
    QTemporaryDir other;
    SingleInstance first(dir.path());
    SingleInstance second(other.path());
    EXPECT_EQ(first.claim(), SingleInstance::Outcome::First);
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::First);
    // Separate directories give separate server names.
    EXPECT_NE(SingleInstance::serverName(dir.path()), SingleInstance::serverName(other.path()));
}

TEST_F(SingleInstanceTest, OnlyTheActivationMessageActivates) {
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    // Connects straight to the first instance's server and sends a line that is not the activation
    // message.
    QLocalSocket stranger;
    stranger.connectToServer(SingleInstance::serverName(dir.path()));
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("hello\n");
    ASSERT_TRUE(stranger.waitForBytesWritten(2000));

    SingleInstance second(dir.path());
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::AnotherRuns);
    ASSERT_TRUE(activations.wait(5000));
    // Both connections were served by now; only the second start counted.
    EXPECT_EQ(stranger.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(activations.count(), 1);
}
