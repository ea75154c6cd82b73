#include "PortalTestSupport.h"

#include "EventWait.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>

#include <csignal>

#include <sys/prctl.h>

namespace {

// The daemons end with the test process, however it ends.
void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void stop(QProcess& process) {
    // Does nothing if the process is not running. Otherwise it asks the process to end, and kills
    // it if it is still running after three seconds.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

StandInPortal::StandInPortal(QString program) : m_program(std::move(program)) {}

StandInPortal::~StandInPortal() {
    stop(m_process);
}

QString StandInPortal::start(const QString& busAddress, const QStringList& arguments) {
    // The child inherits the test's environment, except that its session bus is the private one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(env);
    // The modifier runs in the child before exec, so the child is killed when the test process
    // dies.
    m_process.setChildProcessModifier(endWithParent);
    // stderr goes to the test's own output, while stdout is kept for reading as lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(m_program.isEmpty() ? QStringLiteral(MOVARI_STANDIN_SCREENSHOT_PORTAL) : m_program, arguments);
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("the stand-in portal did not start");
    if (!waitForLine(QStringLiteral("ready"), 10000))
        return QStringLiteral("the stand-in portal did not take its name: ") + lines().join(QLatin1Char('|'));
    return QString();
}

QStringList StandInPortal::lines() {
    // Only complete lines are taken; a partial line waits in the process buffer for a later call.
    // trimmed() strips the newline.
    while (m_process.canReadLine())
        m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    return m_lines;
}

bool StandInPortal::waitForLine(const QString& prefix, int ms) {
    return waitForEvents(
        [&] {
            // Each poll lets the process deliver output for up to 1 ms. The prefix is matched
            // against every line seen so far, so a line printed before the wait began also counts.
            m_process.waitForReadyRead(1);
            for (const QString& line : lines())
                if (line.startsWith(prefix))
                    return true;
            return false;
        },
        ms);
}

void StandInPortal::tell(const QByteArray& line) {
    m_process.write(line + '\n');
    // Blocks for up to three seconds so the line has gone out before the caller goes on.
    m_process.waitForBytesWritten(3000);
}

void StandInPortal::kill() {
    m_process.kill();
    m_process.waitForFinished(3000);
}

QColor quadrantColour(int screen, int quadrant) {
    static const QColor colours[2][4] = {
        {QColor(0xE0, 0x20, 0x20), QColor(0x20, 0xC0, 0x20), QColor(0x20, 0x40, 0xE0), QColor(0xF0, 0xD0, 0x10)},
        {QColor(0x90, 0x10, 0xA0), QColor(0x10, 0xB0, 0xB0), QColor(0xF0, 0x80, 0x10), QColor(0x80, 0x80, 0x40)},
    };
    // The modulo wraps the indexes, so screen 2 gets the colours of screen 0.
    return colours[screen % 2][quadrant % 4];
}

QImage quadrantScreen(int screen, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, quadrantColour(screen, (y >= halfHeight ? 2 : 0) + (x >= halfWidth ? 1 : 0)));
    return image;
}

QImage quadrantDesktop(const QList<QRect>& screens, int scale) {
    QRect box;
    // Uniting with the empty starting rect gives the other rect, so box ends as the bounding box.
    // Screens (0,0,64,48) and (64,0,32,24) give 96×48, which at scale 2 is 192×96.
    for (const QRect& screen : screens)
        box = box.united(screen);
    QImage desktop(box.size() * scale, QImage::Format_RGB32);
    desktop.fill(Qt::black);
    QPainter painter(&desktop);
    for (int i = 0; i < screens.size(); ++i)
        painter.drawImage((screens[i].topLeft() - box.topLeft()) * scale, quadrantScreen(i, screens[i].size() * scale));
    return desktop;
}

QString firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel %1,%2 is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(actual.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
    return QString();
}
