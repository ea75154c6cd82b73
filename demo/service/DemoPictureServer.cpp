/*
 * Runs a demo file-upload service held in memory. addRoutes binds two upload routes and one
 * download route on a QHttpServer, each under any first path segment. Both uploads pull one named
 * part from a multipart/form-data body with findPart and check it against MaxFileBytes. They then
 * pass it to store, which files it in m_files as files/<random hex><extension> and returns that
 * path. upload answers the path, or 400/413. pageUpload shows a form for requests that are not
 * POST and answers every accepted POST with status 200: the path, or TooLargeText. The download
 * route serves m_files by path.
 */
#include "service/DemoPictureServer.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRandomGenerator>

namespace movari::demo {

namespace {
// Matches a listed extension case-insensitively at the end of the sender's name and returns it in
// lower case; anything else becomes .bin. For example, Photo.JPG gives .jpg and a.tar.gz gives
// .bin.
QString extensionFor(const QByteArray& fileName) {
    const QByteArray lower = fileName.toLower();
    for (const char* known : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".txt", ".pdf", ".doc", ".docx", ".zip", ".rar",
                              ".xls", ".xlsx", ".wav", ".wma", ".mp3", ".mid", ".swf", ".flv"})
        if (lower.endsWith(known))
            return QString::fromLatin1(known);
    return QStringLiteral(".bin");
}

// Only the three image types get their own MIME type; every other stored file is served as
// octet-stream.
QByteArray mimeFor(const QString& path) {
    if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg")))
        return "image/jpeg";
    if (path.endsWith(QLatin1String(".png")))
        return "image/png";
    if (path.endsWith(QLatin1String(".gif")))
        return "image/gif";
    return "application/octet-stream";
}
} // namespace

bool DemoPictureServer::findPart(const QByteArray& contentType, const QByteArray& body, const QByteArray& field,
                                 QByteArray* content, QByteArray* fileName) {
    // The boundary parameter may follow a comma or a semicolon.
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data") || at < 0)
        return false;
    // 9 is the length of "boundary=". The value runs to the next semicolon and loses surrounding
    // quotes, so boundary="xyz" gives the delimiter --xyz.
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype end = boundary.indexOf(';');
    boundary = (end < 0 ? boundary : boundary.left(end)).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = QByteArray("--") + boundary;
    qsizetype partStart = body.indexOf(delimiter);
    while (partStart >= 0) {
        // +2 skips the CRLF that ends the delimiter line.
        const qsizetype headStart = partStart + delimiter.size() + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0)
            return false;
        const QByteArray separator = QByteArray("\r\n") + delimiter;
        // The CRLF before the next delimiter belongs to that delimiter, so the part's content
        // stops just before it.
        const qsizetype next = body.indexOf(separator, headEnd + 4);
        if (next < 0)
            return false;
        const QByteArray head = body.mid(headStart, headEnd - headStart);
        const QByteArray wanted = QByteArray(QByteArray("name=\"") + field + "\"");
        if (head.contains(wanted)) {
            *content = body.mid(headEnd + 4, next - headEnd - 4);
            const qsizetype nameAt = head.indexOf("filename=\"");
            if (nameAt >= 0) {
                // 10 is the length of filename=" ; the name runs to the next quote.
                const qsizetype nameEnd = head.indexOf('"', nameAt + 10);
                *fileName = head.mid(nameAt + 10, nameEnd - nameAt - 10);
            }
            return true;
        }
        // Moves past that CRLF to the next delimiter. The closing --boundary-- has no blank line
        // after it, so the search ends there with false.
        partStart = next + 2;
    }
    return false;
}

QHttpServerResponse DemoPictureServer::upload(const QHttpServerRequest& request) {
    QByteArray content, fileName;
    if (!findPart(request.value("Content-Type"), request.body(), "uploadimg", &content, &fileName))
        return QHttpServerResponse("no file\n", QHttpServerResponse::StatusCode::BadRequest);
    if (content.size() > MaxFileBytes)
        return QHttpServerResponse("file too large\n", QHttpServerResponse::StatusCode::PayloadTooLarge);
    // Status 200 with the stored path as plain text. Latin-1 suffices because the path holds only
    // files/, hex digits and a listed extension or .bin.
    return QHttpServerResponse("text/plain", store(content, fileName).toLatin1());
}

QString DemoPictureServer::store(const QByteArray& content, const QByteArray& fileName) {
    // Stored under a name of our own: the sender's path says nothing about where the file goes.
    const QString name = QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 16);
    const QString path = QStringLiteral("files/") + name + extensionFor(fileName);
    m_files.insert(path, content);
    m_lastPath = path;
    return path;
}

QByteArray DemoPictureServer::answerPage(const QString& text) {
    // The bare text: the address of the stored file, or the refusal.
    return text.toUtf8();
}

QHttpServerResponse DemoPictureServer::pageUpload(const QHttpServerRequest& request) {
    // Every method but POST, GET included, gets the form. Its file input is named FileName, the
    // part looked for below.
    if (request.method() != QHttpServerRequest::Method::Post) {
        static const QByteArray form =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>upload</title></head><body>"
            "<form method=\"post\" enctype=\"multipart/form-data\" action=\"upload.jsp\">"
            "<input type=\"file\" name=\"FileName\" id=\"Filename\">"
            "<input type=\"submit\" name=\"submit\" value=\"upload\"></form></body></html>";
        return QHttpServerResponse("text/html; charset=utf-8", form);
    }
    QByteArray content, fileName;
    if (!findPart(request.value("Content-Type"), request.body(), "FileName", &content, &fileName))
        return QHttpServerResponse("no file\n", QHttpServerResponse::StatusCode::BadRequest);
    // An oversized file still gets status 200, with TooLargeText as the page text instead of a
    // path.
    const QString text = content.size() > MaxFileBytes ? TooLargeText : store(content, fileName);
    // m_plainTextAnswers only changes the Content-Type header; the body is the same UTF-8 text
    // either way.
    return QHttpServerResponse(m_plainTextAnswers ? "text/plain; charset=utf-8" : "text/html; charset=utf-8",
                               answerPage(text));
}

void DemoPictureServer::addRoutes(QHttpServer& server) {
    // The first <arg> matches any segment and is ignored. This route accepts POST only, unlike
    // upload.jsp.
    server.route("/<arg>/upload.movari", QHttpServerRequest::Method::Post,
                 [this](const QString&, const QHttpServerRequest& request) { return upload(request); });
    server.route("/<arg>/upload.jsp",
                 [this](const QString&, const QHttpServerRequest& request) { return pageUpload(request); });
    // The stored name is rebuilt into files/<name> to look it up, with 404 when no upload made
    // that path.
    server.route("/<arg>/files/<arg>", [this](const QString&, const QString& name) {
        const QString path = QStringLiteral("files/") + name;
        if (!m_files.contains(path))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(mimeFor(path), m_files.value(path));
    });
}

} // namespace movari::demo
