/*
 * Asks a session-bus service for the idle time and caches the answer so the GUI thread seldom
 * blocks. idleMs() returns a fresh cached answer while asking again in the background. It blocks
 * for up to WaitMs only when the cache is stale and no question is out. Every reply, waited for or
 * not, goes through take(), which stores it, clears it, or marks the service silent. The two
 * subclasses differ only in name, path, method and how fromReply() reads the reply.
 */
#include "platform/dbus/DBusIdleSources.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

#include <limits>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcDBusIdle, "movari.platform.idle")

bool isNoAnswer(const QDBusMessage& reply) {
    // Only missing replies count as silence; an error the service sent back does not.
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut;
}

} // namespace

DBusIdleSource::DBusIdleSource(const QDBusConnection& bus, const QString& service, const QString& path,
                               const QString& interface, const QString& method)
    : m_bus(bus), m_service(service), m_path(path), m_interface(interface), m_method(method),
      m_context(std::make_unique<QObject>()) {
    // An answer belongs to the owner of the name that gave it.
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, m_context.get());
    // On any owner change, whether the service appears or leaves, the cached answer is dropped and
    // the silent mark cleared, so the next stale idleMs() may wait once for the new owner.
    QObject::connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, m_context.get(),
                     [this](const QString&, const QString& oldOwner, const QString&) {
                         if (!oldOwner.isEmpty() && m_answer)
                             qCInfo(lcDBusIdle) << m_service << "left the bus";
                         forget();
                         // A new owner is worth one wait.
                         m_silent = false;
                     });
}

DBusIdleSource::~DBusIdleSource() = default;

std::optional<qint64> DBusIdleSource::idleMs() const {
    // Example with the default 12000 ms: an answer taken 5 s ago is returned and a new question
    // goes out; at 13 s old it is no longer used.
    if (m_answer && m_answerAge.elapsed() <= m_maxAnswerAgeMs) {
        ask();
        return m_answer;
    }
    // While a background question is out, or the last one went unanswered, nothing blocks: the
    // result is nullopt, and ask() sends a question only if none is already out.
    if (m_asking || m_silent) {
        ask();
        return std::nullopt;
    }
    take(m_bus.call(question(), QDBus::Block, WaitMs));
    return m_answer;
}

bool DBusIdleSource::answersNow() {
    if (!m_bus.isConnected())
        return false;
    const QDBusMessage reply = m_bus.call(question(), QDBus::Block, WaitMs);
    take(reply);
    if (!m_answer) {
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCDebug(lcDBusIdle) << m_service << "tells no idle time:" << reply.errorName() << reply.errorMessage();
        else
            qCDebug(lcDBusIdle) << m_service << "answered" << reply.signature() << "instead of an idle time";
    }
    return m_answer.has_value();
}

QDBusMessage DBusIdleSource::question() const {
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, m_method);
    // Asking the idle time starts no desktop service.
    message.setAutoStartService(false);
    return message;
}

void DBusIdleSource::ask() const {
    if (m_asking)
        return;
    m_asking = true;
    // The watcher belongs to m_context, so a reply arriving after the source is destroyed reaches
    // no slot. m_asking stays true until the reply, or the QuestionTimeoutMs timeout, arrives.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(question(), QuestionTimeoutMs), m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(), [this, watcher] {
        watcher->deleteLater();
        m_asking = false;
        take(watcher->reply());
    });
}

void DBusIdleSource::take(const QDBusMessage& reply) const {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        m_silent = false;
        if (const std::optional<qint64> ms = fromReply(reply)) {
            m_answer = ms;
            m_answerAge.start();
            return;
        }
        if (m_answer)
            qCWarning(lcDBusIdle) << m_service << "answered" << reply.signature() << "instead of an idle time";
        forget();
        return;
    }
    if (m_answer)
        qCInfo(lcDBusIdle) << m_service << "stopped telling the idle time:" << reply.errorName()
                           << reply.errorMessage();
    forget();
    // An error the service sent back leaves m_silent false, so the next stale read blocks again;
    // only a missing reply stops the waiting.
    m_silent = isNoAnswer(reply);
}

void DBusIdleSource::forget() const {
    m_answer.reset();
    m_answerAge.invalidate();
}

MutterIdleSource::MutterIdleSource(const QDBusConnection& bus)
    : DBusIdleSource(bus, Service, Path, Interface, QStringLiteral("GetIdletime")) {}

std::unique_ptr<MutterIdleSource> MutterIdleSource::open(const QDBusConnection& bus) {
    std::unique_ptr<MutterIdleSource> source(new MutterIdleSource(bus));
    if (!source->answersNow())
        return nullptr;
    return source;
}

std::optional<qint64> MutterIdleSource::fromReply(const QDBusMessage& reply) const {
    if (reply.signature() != QLatin1String("t"))
        return std::nullopt;
    const qulonglong ms = reply.arguments().constFirst().toULongLong();
    // Clamped so that an unsigned count above qint64's maximum does not turn negative.
    return qint64(std::min<qulonglong>(ms, std::numeric_limits<qint64>::max()));
}

ScreenSaverIdleSource::ScreenSaverIdleSource(const QDBusConnection& bus)
    : DBusIdleSource(bus, Service, Path, Interface, QStringLiteral("GetSessionIdleTime")) {}

std::unique_ptr<ScreenSaverIdleSource> ScreenSaverIdleSource::open(const QDBusConnection& bus) {
    std::unique_ptr<ScreenSaverIdleSource> source(new ScreenSaverIdleSource(bus));
    if (!source->answersNow())
        return nullptr;
    return source;
}

std::optional<qint64> ScreenSaverIdleSource::fromReply(const QDBusMessage& reply) const {
    if (reply.signature() != QLatin1String("u"))
        return std::nullopt;
    return qint64(reply.arguments().constFirst().toUInt());
}

} // namespace movari
