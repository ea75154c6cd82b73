#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace movari::standins {

// One request as a stand-in server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // the request target exactly as sent ("/path?query")
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
    QString path() const;
    // Query value with percent-encoding undone; empty when absent.
    QString query(const QString& key) const;
    bool hasQuery(const QString& key) const;
    // The raw query text after "?", as sent.
    QByteArray rawQuery() const;
};

// The reply a handler chooses. `delayMs` holds the reply back; `drop` closes
// the connection without any reply.
struct StandinReply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    int delayMs = 0;
    bool drop = false;

    static StandinReply json(const QByteArray& body, int status = 200);
    static StandinReply text(const QString& body, const QByteArray& charset, int status = 200);
    static StandinReply dropped();
    static StandinReply notFound();
};

using Handler = std::function<StandinReply(const RecordedRequest&)>;

} // namespace movari::standins
