#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;
class QTimer;

namespace movari {

// One picture of the whole desktop from the desktop's Screenshot portal
// (org.freedesktop.portal.Screenshot on the session bus), taken without a
// dialog. The portal answers later, with a Response signal on a Request object
// whose path follows from this connection's bus name and a token of ours: that
// signal is listened for before the call goes out, so an early answer is not lost.
// The picture file the portal wrote is removed afterwards only when it lies
// directly in a temporary folder and was written during the request; a file
// elsewhere (the user's Pictures folder, where some desktops save) is left alone.
class PortalScreenshot final : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        None,
        NoPortal,  // no screenshot portal on the bus, or no bus
        Cancelled, // the portal answered 1: the user or the desktop cancelled
        Error,     // the portal answered 2, or an answer we cannot use
        Timeout,   // no answer in time
        Busy,      // a request of this object was still running
    };
    Q_ENUM(Failure)

    static constexpr int DefaultTimeoutMs = 10000;
    static inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString ObjectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString Interface = QStringLiteral("org.freedesktop.portal.Screenshot");
    static inline const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

    explicit PortalScreenshot(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    // A running request is closed.
    ~PortalScreenshot() override;

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Folders where the portal's own picture files go (the system temporary
    // folder and /tmp by default).
    void setTemporaryFolders(const QStringList& folders) { m_temporaryFolders = folders; }
    const QStringList& temporaryFolders() const { return m_temporaryFolders; }

    // Asks for a picture; captured or failed follows, never before this returns.
    // While a request runs, a second one fails with Busy.
    void request();
    bool running() const { return m_running; }
    // Drops the running request and closes it at the portal: neither signal follows.
    void cancel();
    Failure lastFailure() const { return m_lastFailure; }

    // The Request object path the portal uses for this bus name and token:
    // the name without ':' and with '.' as '_'.
    static QString requestPath(const QString& uniqueName, const QString& token);
    // Whether a picture file the portal answered is its own temporary file:
    // a plain file (no link) directly inside one of folders, changed at or after since.
    static bool isPortalTemporaryFile(const QString& path, const QStringList& folders, const QDateTime& since);
    // The agent's line for a failure ("无法截取屏幕：…").
    static QString agentMessage(Failure failure);

Q_SIGNALS:
    // The whole desktop at full resolution.
    void captured(const QImage& desktop);
    // reason is for the log; agentMessage is for the agent.
    void failed(const QString& reason, const QString& agentMessage);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    struct EarlyResponse {
        QString path;
        uint response = 0;
        QVariantMap results;
    };

    void onReply(QDBusPendingCallWatcher* watcher, quint64 generation);
    void onTimeout();
    void finish(uint response, const QVariantMap& results);
    void fail(Failure failure, const QString& reason);
    void succeed(const QImage& desktop);
    // Stops listening and waiting; the request is over.
    void endRequest();
    void closeAtPortal(const QString& path);
    QImage readPicture(const QVariantMap& results, QString* whyNot);

    QDBusConnection m_bus;
    QTimer* m_timer;
    QDBusPendingCallWatcher* m_call = nullptr;
    int m_timeoutMs = DefaultTimeoutMs;
    QStringList m_temporaryFolders;
    bool m_running = false;
    bool m_listening = false;
    quint64 m_generation = 0;
    QString m_expectedPath;
    QString m_handle;
    // Where this connection's Request objects live: responses under it that
    // come before the call's reply are kept until the handle is known.
    QString m_senderFolder;
    QList<EarlyResponse> m_early;
    QDateTime m_startedAt;
    Failure m_lastFailure = Failure::None;
};

} // namespace movari
