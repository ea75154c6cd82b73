/*
 * Reads the path, query values and headers out of a recorded request's raw target and header list,
 * and builds the common kinds of handler reply.
 */
#include "standins/StandinHttp.h"

#include <QStringEncoder>

namespace movari::standins {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        // Headers keep the order they were received in, so when a name repeats the first value
        // wins.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int RecordedRequest::headerCount(const QByteArray& name) const {
    int n = 0;
    for (const auto& entry : headers)
        n += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

QString RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    // Only the part before the first '?' is decoded, e.g. "/a%20b?x=1" gives "/a b".
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

QByteArray RecordedRequest::rawQuery() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QString RecordedRequest::query(const QString& key) const {
    // The raw query is parsed afresh on every call.
    const QUrlQuery q(QString::fromLatin1(rawQuery()));
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

bool RecordedRequest::hasQuery(const QString& key) const {
    return QUrlQuery(QString::fromLatin1(rawQuery())).hasQueryItem(key);
}

StandinReply StandinReply::json(const QByteArray& body, int status) {
    StandinReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The same charset name is used for the Content-Type parameter and for the QStringEncoder that
// encodes the body.
StandinReply StandinReply::text(const QString& body, const QByteArray& charset, int status) {
    StandinReply r;
    r.status = status;
    r.contentType = "text/plain; charset=" + charset;
    QStringEncoder encoder(charset.constData());
    r.body = encoder.encode(body);
    return r;
}

StandinReply StandinReply::dropped() {
    // Only drop is set; ServerCore aborts the connection before status or body would be used.
    StandinReply r;
    r.drop = true;
    return r;
}

StandinReply StandinReply::notFound() {
    StandinReply r;
    r.status = 404;
    r.contentType = "text/plain";
    r.body = "not found";
    return r;
}

} // namespace movari::standins
