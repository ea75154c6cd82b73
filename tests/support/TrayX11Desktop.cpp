/*
 * Starts and stops the external processes of an X desktop for tests. launch() returns a running
 * process only when the program is found and starts within five seconds, otherwise null, and the
 * start methods report that pointer as success or failure. end() asks a process to terminate and
 * kills it if it has not finished within three seconds. startServer also reads the display number
 * Xvfb prints and sets DISPLAY for this process; the processes started after it inherit that
 * setting.
 */
#include "TrayX11Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

TrayX11Desktop& trayDesktop() {
    // Created on first call and destroyed when the program exits.
    static TrayX11Desktop desktop;
    return desktop;
}

std::unique_ptr<QProcess> TrayX11Desktop::launch(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    // Errors go to the test's own output, while standard output stays readable, which startServer
    // needs for the display number.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    return process;
}

void TrayX11Desktop::end(std::unique_ptr<QProcess>& process) {
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

bool TrayX11Desktop::startServer() {
    // Xvfb picks a free display itself and writes its number to standard output.
    m_server =
        launch(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server)
        return false;
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // Reads until a whole line arrives, ten seconds pass or Xvfb exits. E.g. output "99\n" gives
    // display ":99".
    while (!number.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        number += m_server->readAllStandardOutput();
    }
    // Without a whole line the server is stopped and DISPLAY is left as it was.
    if (!number.contains('\n')) {
        end(m_server);
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLatin1());
    return true;
}

void TrayX11Desktop::stopServer() {
    // The window manager and tray host go first, before the server they run on.
    stopAll();
    end(m_server);
}

bool TrayX11Desktop::startWindowManager() {
    m_windowManager = launch(QStringLiteral("openbox"), {});
    return m_windowManager != nullptr;
}

bool TrayX11Desktop::startTrayHost() {
    m_trayHost = launch(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--transparent"),
                         QStringLiteral("false"), QStringLiteral("--tint"), QStringLiteral("0xdddddd")});
    return m_trayHost != nullptr;
}

void TrayX11Desktop::stopTrayHost() {
    end(m_trayHost);
}

void TrayX11Desktop::stopAll() {
    end(m_trayHost);
    end(m_windowManager);
}

bool TrayX11Desktop::xdotool(const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A run that does not finish within ten seconds, or could not start, counts as failed and its
    // output is not read.
    if (!process.waitForFinished(10000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TrayX11Desktop::waitUntil(const std::function<bool()>& condition, int ms) {
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one already true returns true even with ms
    // 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Events are handled between checks so signals and timers on this thread can change the
        // condition; the short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
