/*
 * Checks X11IdleSource, which reports how long an X display has gone without input. The XvfbServer
 * helper starts its own Xvfb, learns the display number it chose, and sends pointer input to that
 * display through xdotool; tests skip when Xvfb can't start. The idle time must be small just
 * after input, grow while nothing happens, and drop again on new input.
 */
#include "platform/x11/X11IdleSource.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace movari;

namespace {

// An Xvfb server on a free display for the test's run.
class XvfbServer {
public:
    // Xvfb picks a free display itself and writes its number to standard output.
    bool start() {
        // -displayfd 1 makes Xvfb print its display number on standard output, -nolisten tcp keeps
        // it local, and the screen is 640x480 at 24 bits.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("640x480x24")});
        if (!m_process.waitForStarted(3000))
            return false;
        const QDeadlineTimer deadline(10000);
        QByteArray out;
        // Reads until a full line arrives, 10 s pass or Xvfb exits, in steps of up to 200 ms.
        while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        bool ok = false;
        // The line is trimmed before parsing, so an output of "5\n" becomes ":5". Output that does
        // not parse stops the server and fails the start.
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            stop();
            return false;
        }
        m_display = QStringLiteral(":%1").arg(number);
        return true;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks the server to end, kills it if it hasn't finished after 3 s, then waits once more
        // for the exit.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    ~XvfbServer() { stop(); }

    QString display() const { return m_display; }

    // Runs xdotool against this display; true when it succeeded.
    bool xdotool(const QStringList& args) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), args);
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace

TEST(X11IdleSource, NoDisplayGivesNoSource) {
    // No X server is expected at display :9999, so open gives no source.
    EXPECT_EQ(X11IdleSource::open(":9999"), nullptr);
}

TEST(X11IdleSource, InputResetsTheIdleTimeWhichThenGrows) {
    XvfbServer server;
    if (!server.start())
        GTEST_SKIP() << "Xvfb could not start";
    const std::unique_ptr<X11IdleSource> source = X11IdleSource::open(server.display().toLatin1());
    ASSERT_NE(source, nullptr);

    ASSERT_TRUE(server.xdotool({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("30")}));
    const std::optional<qint64> afterInput = source->idleMs();
    ASSERT_TRUE(afterInput.has_value());
    // Right after the pointer moves, the idle time must be under a second.
    EXPECT_LT(*afterInput, 1000);

    // The server's idle counter moves on its own clock; look until it has grown.
    std::optional<qint64> later;
    const QDeadlineTimer deadline(5000);
    do {
        QThread::msleep(100);
        later = source->idleMs();
    } while (later && *later < *afterInput + 400 && !deadline.hasExpired());
    ASSERT_TRUE(later.has_value());
    EXPECT_GE(*later, *afterInput + 400);

    ASSERT_TRUE(server.xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("100")}));
    const std::optional<qint64> afterMoreInput = source->idleMs();
    ASSERT_TRUE(afterMoreInput.has_value());
    // Fresh input must bring the idle time back below the grown reading.
    EXPECT_LT(*afterMoreInput, *later);
}
