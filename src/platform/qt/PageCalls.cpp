/*
 * CallAnswers collects what a client call writes back into the page as JSON items, keyed e, v, f,
 * w, a, o, n and s as the bootstrap's applyItem reads them, and callReply packs a call's value
 * with those items. PageCallWaits serves the wait scheme for one profile: a call is opened under a
 * random ticket, and the page's synchronous request for that ticket is held until the call
 * finishes, or answered at once when it already has. WaitingCall handles each count one hold on a
 * call; finishing the last hold builds the reply and delivers it, on the waits object's thread.
 */
#include "PageCalls.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcCalls, "movari.platform.calls")

QJsonObject named(const QString& function) {
    return QJsonObject{{QStringLiteral("f"), function}};
}

} // namespace

void CallAnswers::runScript(const QString& script) {
    // The page runs the script through an indirect eval in its global scope; a thrown error is
    // reported asynchronously instead of ending the call.
    m_items.append(QJsonObject{{QStringLiteral("s"), script}});
}

void CallAnswers::setElementValue(const QString& id, const QString& value) {
    // The page also keeps this value as its last written value, which a later f item with w refers
    // to.
    m_items.append(QJsonObject{{QStringLiteral("e"), id}, {QStringLiteral("v"), value}});
}

// Reads are answered at once with an empty string, and only when a callback is given.
void CallAnswers::readElementValue(const QString&, std::function<void(QString)> done) {
    // A call's answers are only written; reads go to the page itself.
    if (done)
        done(QString());
}

void CallAnswers::readProperty(const QString&, const QString&, std::function<void(QString)> done) {
    if (done)
        done(QString());
}

void CallAnswers::setProperty(const QString& object, const QString& name, const QString& value) {
    QJsonObject item{{QStringLiteral("o"), object}, {QStringLiteral("n"), name}};
    const std::optional<int> number = pageNumber(value);
    // Small integers become JSON numbers so the page's property gets a number: "42" and "-7" do,
    // while "1234567890" (ten digits) and "4.2" stay strings.
    item.insert(QStringLiteral("v"), number ? QJsonValue(*number) : QJsonValue(value));
    m_items.append(item);
}

// Always returns true. The element write is appended before the function call, so a w item refers
// to this answer's own value.
bool CallAnswers::deliverAnswer(const PageAnswer& answer) {
    if (answer.writeElement)
        setElementValue(answer.elementId, answer.elementValue);
    if (!answer.function.isEmpty()) {
        QJsonObject call = named(answer.function);
        // The argument is mostly the value just written, or that value
        // without the brackets around it: it is then named, not sent twice.
        const QString& written = answer.elementValue;
        const qsizetype size = answer.argument.size();
        // Without an argument the item has only f, and the page calls the function with no
        // arguments.
        if (!answer.hasArgument)
            ;
        else if (answer.writeElement && written == answer.argument)
            call.insert(QStringLiteral("w"), 0);
        else if (answer.writeElement && written.size() == size + 2 && written.startsWith(QLatin1Char('[')) &&
                 written.endsWith(QLatin1Char(']')) && QStringView(written).mid(1, size) == answer.argument)
            call.insert(QStringLiteral("w"), 1);
        else
            call.insert(QStringLiteral("a"), answer.argument);
        m_items.append(call);
    }
    return true;
}

void CallAnswers::append(const QJsonArray& items) {
    // Items are appended as they are, without checking their keys.
    for (const QJsonValue& item : items)
        m_items.append(item);
}

std::optional<int> pageNumber(const QString& value) {
    // At most nine digits keeps the value below 2147483647, so toInt cannot overflow; a leading
    // minus is allowed and leading zeros are accepted ("007" gives 7).
    static const QRegularExpression smallInteger(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!smallInteger.match(value).hasMatch())
        return std::nullopt;
    return value.toInt();
}

QByteArray callReply(const QVariant& value, const QJsonArray& answers) {
    QJsonObject reply;
    // An invalid QVariant becomes JSON null, which the page turns into the call's empty value. w
    // is left out when there are no answers; the page then uses an empty list.
    reply.insert(QStringLiteral("v"), QJsonValue::fromVariant(value));
    if (!answers.isEmpty())
        reply.insert(QStringLiteral("w"), answers);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void PageCallWaits::registerScheme() {
    // Registering the same name twice is avoided by looking it up first.
    if (QWebEngineUrlScheme::schemeByName(PageCallWire::WaitScheme).name() == PageCallWire::WaitScheme)
        return;
    QWebEngineUrlScheme scheme(PageCallWire::WaitScheme);
    // Path syntax makes the part after "<scheme>:" the URL's path, which requestStarted uses as
    // the ticket.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Secure, so that a console served over https may ask it; CORS, so that
    // the page's request is answered across origins (the engine adds the
    // header that allows the page's origin).
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

PageCallWaits& PageCallWaits::of(QWebEngineProfile* profile) {
    // One handler per profile, found as the profile's direct child; the profile is its parent and
    // owner, and it is installed for the scheme only when first made.
    if (auto* waits = profile->findChild<PageCallWaits*>(QString(), Qt::FindDirectChildrenOnly))
        return *waits;
    auto* waits = new PageCallWaits(profile);
    profile->installUrlSchemeHandler(PageCallWire::WaitScheme, waits);
    return *waits;
}

QByteArray PageCallWaits::open(std::shared_ptr<Call> call) {
    QByteArray ticket;
    do {
        quint32 words[4];
        // 128 bits from the system generator, written as 32 hex characters; the loop draws again
        // on the unlikely clash with an open ticket.
        QRandomGenerator::system()->fillRange(words);
        ticket = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    } while (m_calls.contains(ticket));
    m_calls.insert(ticket, std::move(call));
    return ticket;
}

std::shared_ptr<PageCallWaits::Call> PageCallWaits::find(const QByteArray& ticket) const {
    // An unknown ticket gives an empty shared_ptr.
    return m_calls.value(ticket);
}

void PageCallWaits::finish(const QByteArray& ticket) {
    const auto call = m_calls.value(ticket);
    // Unknown or already finished calls are left alone, so finishing twice has no effect.
    if (!call || call->done)
        return;
    call->done = true;
    call->reply = callReply(call->value, call->answers.items());
    // With the page already waiting, the reply goes out now and the ticket is dropped; otherwise
    // the reply stays stored until requestStarted receives the page's request.
    if (call->job) {
        m_calls.remove(ticket);
        answer(call->job, call->reply);
    }
}

void PageCallWaits::dropCallsOf(const QObject* owner) {
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (it.value()->owner == owner) {
            // A page still waiting gets the empty answer; a gone page gets nothing.
            if (it.value()->job)
                it.value()->job->fail(QWebEngineUrlRequestJob::RequestAborted);
            // erase returns the next iterator, which keeps the loop valid while removing entries.
            it = m_calls.erase(it);
        } else {
            ++it;
        }
    }
}

void PageCallWaits::requestStarted(QWebEngineUrlRequestJob* job) {
    const QByteArray ticket = job->requestUrl().path().toLatin1();
    const auto call = m_calls.value(ticket);
    // An unknown ticket, or one whose call already has a waiting request, is refused, so each call
    // is waited for by at most one request.
    if (!call || call->job) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A call without a trust predicate is refused to every initiator.
    if (!call->trust || !call->trust(job->initiator())) {
        qCWarning(lcCalls).noquote() << "a page of" << job->initiator().toDisplayString()
                                     << "asked for a call it may not wait for; refused";
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A finished call is answered from its stored reply and removed; an unfinished one keeps the
    // job until finish.
    if (call->done) {
        m_calls.remove(ticket);
        answer(job, call->reply);
        return;
    }
    call->job = job;
}

void PageCallWaits::answer(QWebEngineUrlRequestJob* job, const QByteArray& reply) {
    // Parented to the job, the buffer lives exactly as long as the job that reads it.
    auto* body = new QBuffer(job);
    body->setData(reply);
    job->reply("application/json", body);
}

WaitingCall::WaitingCall(PageCallWaits& waits, QByteArray ticket, std::shared_ptr<PageCallWaits::Call> call)
    : m_waits(&waits), m_ticket(std::move(ticket)), m_call(std::move(call)) {
    // Each handle counts as one hold; the call completes when the count returns to zero.
    ++m_call->holds;
}

WaitingCall::~WaitingCall() {
    // A handle let go without an answer ends its part of the call with nothing.
    if (!m_finished)
        finish();
}

// Example: two handles share a call; the first finishes with true (holds 2 to 1), the second is
// destroyed unfinished, so holds drop to 0, the value stays true and the reply is sent.
void WaitingCall::finish(const QVariant& value) {
    if (m_finished)
        return;
    m_finished = true;
    // An invalid value leaves the call's value as it was, so a handle finishing without a value
    // does not erase another's.
    if (value.isValid())
        m_call->value = value;
    // With m_waits null, nothing is delivered.
    if (--m_call->holds > 0 || !m_waits)
        return;
    Q_ASSERT(QThread::currentThread() == m_waits->thread());
    m_waits->finish(m_ticket);
}

} // namespace movari
