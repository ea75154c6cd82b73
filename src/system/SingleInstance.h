#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace movari {

// One client per program directory. The first client holds a lock file in the
// directory and listens on a local socket named after the directory; a second
// start finds the lock held, asks the first client to come to the front and
// reports that another client runs. A lock left by a client that crashed
// (its process is gone) is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this client holds the directory; keep the object alive while it runs
        AnotherRuns, // another client holds it and was asked to come to the front
        Unguarded,   // the lock file could not be made (for example a read-only directory)
    };

    static inline const QString LockFileName = QStringLiteral("movari.lock");
    static inline const QByteArray ActivationMessage = QByteArrayLiteral("activate\n");

    explicit SingleInstance(QString programDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome claim();
    // The local socket name for a program directory.
    static QString serverName(const QString& programDir);

Q_SIGNALS:
    // A second start asked this client to bring its window to the front.
    void activationRequested();

private:
    void listen();
    void accept();
    void readFrom(QLocalSocket* socket);
    bool askFirstToActivate();

    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace movari
