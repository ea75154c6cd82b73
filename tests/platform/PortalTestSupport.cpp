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
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    m_daemon.setChildProcessModifier(endWithParent);
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    stop(m_daemon);
}

QString PrivateSessionBus::start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // A session bus that starts no services: what is on it, the test put there.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8()) < 0)
        return QStringLiteral("cannot write the bus configuration");
    file.close();
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start");
    QDeadlineTimer deadline(5000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    return QString();
}

QDBusConnection PrivateSessionBus::connect() {
    static int count = 0;
    const QString name = QStringLiteral("private-session-bus-%1").arg(++count);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

StandInPortal::~StandInPortal() {
    stop(m_process);
}

QString StandInPortal::start(const QString& busAddress, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(env);
    m_process.setChildProcessModifier(endWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(MOVARI_STANDIN_SCREENSHOT_PORTAL), arguments);
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("the stand-in portal did not start");
    if (!waitForLine(QStringLiteral("ready"), 10000))
        return QStringLiteral("the stand-in portal did not take its name: ") + lines().join(QLatin1Char('|'));
    return QString();
}

QStringList StandInPortal::lines() {
    while (m_process.canReadLine())
        m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    return m_lines;
}

bool StandInPortal::waitForLine(const QString& prefix, int ms) {
    return waitForEvents(
        [&] {
            m_process.waitForReadyRead(1);
            for (const QString& line : lines())
                if (line.startsWith(prefix))
                    return true;
            return false;
        },
        ms);
}

QColor quadrantColour(int screen, int quadrant) {
    static const QColor colours[2][4] = {
        {QColor(0xE0, 0x20, 0x20), QColor(0x20, 0xC0, 0x20), QColor(0x20, 0x40, 0xE0), QColor(0xF0, 0xD0, 0x10)},
        {QColor(0x90, 0x10, 0xA0), QColor(0x10, 0xB0, 0xB0), QColor(0xF0, 0x80, 0x10), QColor(0x80, 0x80, 0x40)},
    };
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
