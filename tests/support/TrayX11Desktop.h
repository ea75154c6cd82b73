#pragma once

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

// A real X desktop for the tray tests: an Xvfb server on a display it picks
// itself, and on it a window manager (openbox) and a tray host (trayer) that
// can be stopped and started again.
class TrayX11Desktop {
public:
    // Starts Xvfb and points DISPLAY at it; false when it cannot start.
    bool startServer();
    void stopServer();
    bool serverRunning() const { return m_server && m_server->state() == QProcess::Running; }
    QString display() const { return m_display; }

    bool startWindowManager();
    bool startTrayHost();
    void stopTrayHost();
    void stopAll();

    // Runs xdotool with the arguments; true when it exited with 0. output gets its standard output.
    static bool xdotool(const QStringList& arguments, QString* output = nullptr);

    // Pumps events until the condition holds or ms milliseconds passed.
    static bool waitUntil(const std::function<bool()>& condition, int ms = 10000);

private:
    static std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments);
    static void end(std::unique_ptr<QProcess>& process);

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_trayHost;
    QString m_display;
};

// The desktop of this test program, started in main() before the application object.
TrayX11Desktop& trayDesktop();
