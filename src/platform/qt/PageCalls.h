#pragma once

// The page's synchronous calls into the client object (window.movarivb).
//
// The bootstrap hands each call to the client through the page's blocking
// prompt channel, whose text starts with CallMarker and carries the call as
// JSON: {"o": operation, "a": [arguments]} or {"p": property}. The engine
// calls QWebEnginePage::javaScriptPrompt on the window's thread while the
// page's script waits, and the client answers in that same function:
//   {"v": value, "w": [answers]}  the call has ended;
//   {"p": ticket}                 the call goes on after this turn.
// For a call that goes on, the page then waits in a synchronous request for
// WaitScheme ":" ticket, which PageCallWaits answers with the same
// {"v", "w"} reply when the call ends. The window's thread never waits: it
// answers the request from its event loop.
//
// Answers, applied by the page in order before its call returns:
//   {"e": id, "v": value}   write the value of the element with that id;
//   {"f": name, "a": text}  call the page function of that dotted name (with
//                           one text argument when "a" is there; "w": 0 in
//                           its place passes the value the answer before
//                           wrote, "w": 1 that value without its first and
//                           last character);
//   {"s": script}           run a script in the page's global scope.

#include "platform/Page.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <memory>
#include <optional>

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace movari {

namespace PageCallWire {
// What a prompt text of the client's own calls starts with.
inline constexpr char CallMarker[] = "movari-call:\x01";
// The scheme of the requests a page waits in.
inline constexpr char WaitScheme[] = "movari-wait";
} // namespace PageCallWire

// A value the client writes into a page object goes as a number when it is a
// small integer (the page compares with ==), else as text: its number, or nothing.
std::optional<int> pageNumber(const QString& value);

// A page that records what the client writes into it, as the answers of one call.
class CallAnswers final : public Page {
public:
    void runScript(const QString& script) override;
    void setElementValue(const QString& id, const QString& value) override;
    void readElementValue(const QString& id, std::function<void(QString)> done) override;
    void readProperty(const QString& object, const QString& name, std::function<void(QString)> done) override;
    void setProperty(const QString& object, const QString& name, const QString& value) override;
    bool deliverAnswer(const PageAnswer& answer) override;

    const QJsonArray& items() const { return m_items; }
    void append(const QJsonArray& items);

private:
    QJsonArray m_items;
};

// The reply to a call: {"v": value, "w": answers}.
QByteArray callReply(const QVariant& value, const QJsonArray& answers);

// The waits of every browser of one profile: calls that go on after their
// turn, each under a ticket that only its page knows.
class PageCallWaits final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // Registers WaitScheme with the engine; must run before the QApplication exists.
    static void registerScheme();
    // The waits of a profile, installed on it at the first use.
    static PageCallWaits& of(QWebEngineProfile* profile);

    // A call that goes on. trust decides which page origins may wait for it;
    // owner is the browser whose page made it.
    struct Call {
        const QObject* owner = nullptr;
        std::function<bool(const QUrl&)> trust;
        CallAnswers answers;
        QVariant value;
        int holds = 0;
        bool done = false;
        QByteArray reply;
        QPointer<QWebEngineUrlRequestJob> job;
    };

    // Opens a call and returns its ticket.
    QByteArray open(std::shared_ptr<Call> call);
    // The call of a ticket; nullptr when it has ended or is unknown.
    std::shared_ptr<Call> find(const QByteArray& ticket) const;
    // Ends a call: its page gets the reply now, or when it asks.
    void finish(const QByteArray& ticket);
    // Forgets the calls of a browser whose page went: nobody waits for them any more.
    void dropCallsOf(const QObject* owner);

    int openCalls() const { return int(m_calls.size()); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    explicit PageCallWaits(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}
    void answer(QWebEngineUrlRequestJob* job, const QByteArray& reply);

    QHash<QByteArray, std::shared_ptr<Call>> m_calls;
};

// The handle that keeps one call of a page waiting (see DeferredCall).
class WaitingCall final : public DeferredCall {
public:
    WaitingCall(PageCallWaits& waits, QByteArray ticket, std::shared_ptr<PageCallWaits::Call> call);
    ~WaitingCall() override;
    Page& page() override { return m_call->answers; }
    void finish(const QVariant& value = QVariant()) override;

private:
    QPointer<PageCallWaits> m_waits;
    QByteArray m_ticket;
    std::shared_ptr<PageCallWaits::Call> m_call;
    bool m_finished = false;
};

} // namespace movari
