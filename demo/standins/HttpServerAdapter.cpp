#include "standins/HttpServerAdapter.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace movari::standins {

RecordedRequest fromHttpServerRequest(const QHttpServerRequest& request) {
    RecordedRequest r;
    // Only GET and POST keep their names; every other method is recorded as "OTHER", so a handler
    // checking for another verb will not match.
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        r.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        r.method = "POST";
        break;
    default:
        r.method = "OTHER";
        break;
    }
    const QUrl url = request.url();
    // The target is rebuilt percent-encoded as path, then '?' and query when a query exists, e.g.
    // "/a%20b?x=1", to match the request-target form that RecordedRequest expects.
    r.target = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery())
        r.target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();
    return r;
}

QHttpServerResponse toHttpServerResponse(const StandinReply& reply) {
    return QHttpServerResponse(reply.contentType, reply.body, QHttpServerResponse::StatusCode(reply.status));
}

} // namespace movari::standins
