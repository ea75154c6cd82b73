#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

// A small reader of multipart/form-data bodies, written for the tests from the
// format's rules (parts between "--boundary" lines, headers, a blank line,
// content up to CR LF before the next delimiter, "--" after the last).
struct MultipartPart {
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray content;
};

inline bool readMultipart(const QByteArray& body, const QByteArray& boundary, QList<MultipartPart>* parts) {
    const QByteArray delimiter = "--" + boundary;
    if (!body.startsWith(QByteArray(delimiter + "\r\n")))
        return false;
    qsizetype at = delimiter.size() + 2;
    for (;;) {
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return false;
        MultipartPart part;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                return false;
            part.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
        }
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), headEnd + 4);
        if (next < 0)
            return false;
        part.content = body.mid(headEnd + 4, next - headEnd - 4);
        parts->append(part);
        at = next + 2 + delimiter.size();
        if (body.mid(at) == "--")
            return true;
        if (body.mid(at, 2) != "\r\n")
            return false;
        at += 2;
    }
}
