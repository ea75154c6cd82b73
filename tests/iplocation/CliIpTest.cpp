#include "IpHome.h"

#include <QProcess>

namespace {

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
        cli.start(QStringLiteral(MOVARI_CLI),
                  QStringList{QStringLiteral("--home"), dir(), QStringLiteral("ip")} + args);
        EXPECT_TRUE(cli.waitForStarted());
        cli.write(input);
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
    EXPECT_EQ(QString::fromUtf8(
                  run({QStringLiteral("1.0.0.1"), QStringLiteral("2.3.4.5"), QStringLiteral("1.2.3")}, {}, &code)),
              QStringLiteral("1.0.0.1\t福建省\t电信\n2.3.4.5\tIANA\t未知\n1.2.3\t\t\n"));
    EXPECT_EQ(code, 0);
}

TEST_F(CliIpTest, ReadsAddressesFromStandardInputWhenNoneAreGiven) {
    writeDatabase(sampleDatabase());
    EXPECT_EQ(QString::fromUtf8(run({}, "1.9.9.9\r\n\n 1.0.0.300\n2.0.0.0")),
              QStringLiteral("1.9.9.9\t福建省\t电信\n1.0.0.300\t福建省\t电信\n2.0.0.0\tIANA\t未知\n"));
}

TEST_F(CliIpTest, FailsWithoutADatabase) {
    int code = -1;
    EXPECT_EQ(run({QStringLiteral("1.0.0.1")}, {}, &code), QByteArray());
    EXPECT_EQ(code, 1);
}
