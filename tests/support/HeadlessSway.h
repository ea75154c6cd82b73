#pragma once

// A headless sway of the test's own (wlroots' headless back-end, pixman
// renderer, no input devices), for tests of Wayland clients.
//
// sway does not run as root. Run as root, the helper runs it as a throwaway
// system user (ThrowawayUser, made with useradd when missing) with a runtime
// folder of its own (mode 0700, owned by that user); root reaches the socket
// in it as it is, so the test process and the clients it starts connect to
// display() without any change of modes. Run as another user, sway runs as
// that user.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class HeadlessSway {
public:
    static constexpr const char* ThrowawayUser = "movari-sway";

    ~HeadlessSway();
    // "" when the compositor answers on its socket, else why not (sway is not
    // installed, no user to run it as, it did not start): the caller skips.
    QString start();
    // Ends the compositor (its clients lose their connections).
    void stop();
    bool isRunning() const { return m_sway.state() == QProcess::Running; }
    // The absolute path of the compositor's socket: a WAYLAND_DISPLAY value.
    QByteArray display() const { return m_display; }
    // Runs a Wayland client of this compositor (such as wtype) to its end:
    // "" when it exited with 0, else why not.
    QString runClient(const QString& program, const QStringList& arguments);
    // The end of what sway wrote to its standard error, for failure messages.
    QString log() const;

private:
    QTemporaryDir m_runtime;
    QProcess m_sway;
    QByteArray m_display;
};

// Starts sway in a test, or skips the test with the reason.
#define MOVARI_START_HEADLESS_SWAY(sway)                                                                               \
    do {                                                                                                               \
        const QString whyNot = (sway).start();                                                                         \
        if (!whyNot.isEmpty())                                                                                         \
            GTEST_SKIP() << whyNot.toStdString();                                                                      \
    } while (false)
