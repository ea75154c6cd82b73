/*
 * Runs the movari-cli executable's ip command as a child process on the fixture's program
 * directory, then checks its standard output and exit code. Addresses come from the command line,
 * or from standard input when none are given, and each prints as one tab-separated line. Exit code
 * 0 means every address was good, 2 means some input was not an address, and 1 means there is no
 * database.
 */
#include "IpHome.h"

#include <QProcess>

namespace {

// Three ranges, because a database of one or two records answers nothing.
QByteArray sampleDatabase() {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", QStringLiteral("福建省"), QStringLiteral("电信"), QQWryBuilder::Layout::Mode1);
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("IANA"), QStringLiteral(" CZ88.NET"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    return b.build();
}

} // namespace

class CliIpTest : public IpHome {
protected:
    // Runs movari-cli on this program directory; returns its standard output.
    QByteArray run(const QStringList& args, const QByteArray& input = {}, int* exitCode = nullptr) {
        QProcess cli;
        // --home points the command at the directory where writeDatabase put mvp.dat.
        cli.start(QStringLiteral(MOVARI_CLI),
                  QStringList{QStringLiteral("--home"), dir(), QStringLiteral("ip")} + args);
        EXPECT_TRUE(cli.waitForStarted());
        cli.write(input);
        // Closing the write channel ends standard input, so a run that reads addresses from it can
        // finish within the 30-second wait.
        cli.closeWriteChannel();
        EXPECT_TRUE(cli.waitForFinished(30000));
        if (exitCode)
            *exitCode = cli.exitCode();
        return cli.readAllStandardOutput();
    }
};

TEST_F(CliIpTest, PrintsOneLinePerAddressGiven) {
    writeDatabase(sampleDatabase());
    int code = -1;
    EXPECT_EQ(QString::fromUtf8(run({QStringLiteral("1.0.0.1"), QStringLiteral("2.3.4.5")}, {}, &code)),
              QStringLiteral("1.0.0.1\t福建省\t电信\n2.3.4.5\tIANA\t未知\n"));
    EXPECT_EQ(code, 0);
    // One text that is no address spoils the whole command line: nothing is looked up.
    EXPECT_EQ(run({QStringLiteral("1.0.0.1"), QStringLiteral("1.2.3")}, {}, &code), QByteArray());
    EXPECT_EQ(code, 2);
}

TEST_F(CliIpTest, ReadsAddressesFromStandardInputWhenNoneAreGiven) {
    writeDatabase(sampleDatabase());
    int code = -1;
    // The carriage return, the empty line and the leading blank give no output lines, and the run
    // still ends with 0.
    EXPECT_EQ(QString::fromUtf8(run({}, "1.9.9.9\r\n\n 2.0.0.0\n", &code)),
              QStringLiteral("1.9.9.9\t福建省\t电信\n2.0.0.0\tIANA\t未知\n"));
    EXPECT_EQ(code, 0);
    // Lines that are no address are skipped, and the run ends non-zero.
    EXPECT_EQ(QString::fromUtf8(run({}, "1.0.0.300\n1.9.9.9\nhost.example\n", &code)),
              QStringLiteral("1.9.9.9\t福建省\t电信\n"));
    EXPECT_EQ(code, 2);
}

TEST_F(CliIpTest, FailsWithoutADatabase) {
    int code = -1;
    EXPECT_EQ(run({QStringLiteral("1.0.0.1")}, {}, &code), QByteArray());
    EXPECT_EQ(code, 1);
}
