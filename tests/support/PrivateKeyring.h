#pragma once

// A Secret Service keyring of the test's own: a private D-Bus session bus and
// gnome-keyring-daemon on it, its login keyring unlocked with a test password,
// everything kept in a temporary folder. start() points this process's session
// bus at it, so it must run before the process first talks to a keyring; one
// per process (the process keeps its first session bus).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class PrivateKeyring {
public:
    ~PrivateKeyring();
    // "" when running, else why not (the daemons are missing or did not start):
    // the caller skips.
    QString start();
    // Stops and resumes the keyring daemon (SIGSTOP/SIGCONT): a keyring that does not answer.
    void freeze();
    void thaw();

private:
    QTemporaryDir m_home;
    // Never deleted: GLib ends a process whose session bus closes, so the bus
    // daemon outlives this process's last call and goes when the process does.
    QProcess* m_bus = new QProcess;
    QProcess m_keyring;
    bool m_frozen = false;
};

// One private keyring for a whole test program, started before its first test;
// a test skips with whyNot when it did not start.
class PrivateKeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static inline std::unique_ptr<PrivateKeyring> keyring;
    static inline QString whyNot;
};

// What the keyring holds for service and key, read by a keyring object of its
// own (nullopt when nothing, or no answer).
std::optional<QString> readFromKeyring(const QString& service, const QString& key);
