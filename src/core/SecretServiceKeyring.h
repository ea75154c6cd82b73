#pragma once

#include "PasswordKeyring.h"

#include <QObject>

#include <memory>

namespace movari {

// The desktop's Secret Service keyring (GNOME Keyring, KWallet) through
// qtkeychain. The keyring's calls run on a worker thread of their own, so a
// keyring that is slow or waits for the user never holds the window. A call
// that is not answered within the time-out answers Unavailable, and from
// then on every call in this process does at once: the keyring's queue is
// held by the call that never came back.
class SecretServiceKeyring final : public QObject, public PasswordKeyring {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 4000;

    // service names the entries' owner; one per program directory.
    explicit SecretServiceKeyring(QString service, int timeoutMs = DefaultTimeoutMs);
    ~SecretServiceKeyring() override;

    // The keyring for the saved accounts of a program directory.
    static std::unique_ptr<PasswordKeyring> forProgramDirectory(const QString& dir);
    static QString serviceFor(const QString& dir);

    void read(const QString& key, Reply reply) override;
    void write(const QString& key, const QString& password, Reply reply) override;
    void remove(const QString& key, Reply reply) override;

    // True once a call in this process went unanswered.
    static bool stalled();
    // A session bus can be reached: its address is given, or the per-user bus socket exists.
    static bool sessionBusReachable();

private:
    enum class Kind { Read, Write, Remove };
    void run(Kind kind, const QString& key, const QString& password, Reply reply);

    struct Link;
    QString m_service;
    int m_timeoutMs;
    std::shared_ptr<Link> m_link;
};

} // namespace movari
