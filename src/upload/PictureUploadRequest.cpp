/*
 * Builds the bytes of the picture upload POST: UploadAddress::parse splits the URL,
 * randomBoundaryCharacters supplies the boundary's random part, and build fills the templates,
 * converts them to GBK and computes Content-Length from the encoded sizes. SocketUpload then sends
 * header, partHeaders, the file's bytes and closing in that order.
 */
#include "upload/PictureUploadRequest.h"

#include "core/Gbk.h"

#include <QRandomGenerator>

namespace movari {

namespace {
// The request's templates; the marker \f\n becomes CR LF once the values are in.
const QString HeaderTemplate = QStringLiteral("{post}\\f\\n{host}\\f\\nContent-Type: multipart/form-data, "
                                              "boundary={rndsum2}\\f\\nContent-Length: {lens}\\f\\n\\f\\n");
const QString PartTemplate = QStringLiteral(
    "{rndsum1}\\f\\nContent-Disposition: form-data; name=\"$2\"\\f\\n\\f\\n$3\\f\\n{rndsum1}\\f\\nContent-Disposition: "
    "form-data; name=\"{name}\"; filename=\"{filename}\"\\f\\nContent-Type: {mimetype}\\f\\n\\f\\n");
const QString BoundaryPrefix = QStringLiteral("------WebKitFormBoundary");
const QString SizeFieldName = QStringLiteral("MAX_FILE_SIZE");
const QString SizeFieldValue = QStringLiteral("3440880");
const QString FileFieldName = QStringLiteral("uploadimg");
const QString FileMimeType = QStringLiteral("image/pjpeg");
const QString LineMarker = QStringLiteral("\\f\\n");
const QString CrLf = QStringLiteral("\r\n");
} // namespace

UploadAddress UploadAddress::parse(const QString& url) {
    UploadAddress address;
    QString rest = url;
    const int scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    const int slash = rest.indexOf(QLatin1Char('/'));
    QString hostPart = slash < 0 ? rest : rest.left(slash);
    const int colon = hostPart.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool numeric = false;
        const uint port = hostPart.mid(colon + 1).toUInt(&numeric);
        // A port that is not a number or lies outside 1..65535 leaves the default 80, yet the
        // ":..." part is still cut from the host.
        if (numeric && port > 0 && port <= 65535)
            address.port = quint16(port);
        hostPart = hostPart.left(colon);
    }
    address.host = hostPart;
    if (slash >= 0) {
        QString path = rest.mid(slash);
        const int question = path.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            address.query = path.mid(question + 1);
            path = path.left(question);
        }
        address.path = path;
    }
    return address;
}

QByteArray PictureUploadRequest::randomBoundaryCharacters(int count) {
    static const char Characters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray out;
    // sizeof counts the terminating NUL, so the bound is 62 and only letters and digits are drawn.
    for (int i = 0; i < count; ++i)
        out += Characters[QRandomGenerator::global()->bounded(int(sizeof Characters - 1))];
    return out;
}

PictureUploadRequest PictureUploadRequest::build(const UploadAddress& address, const QString& localPath,
                                                 qint64 fileSize, const QByteArray& randomCharacters) {
    PictureUploadRequest request;
    const QString delimiter = BoundaryPrefix.trimmed() + QString::fromLatin1(randomCharacters);
    request.delimiter = delimiter.toLatin1();

    QString parts = PartTemplate;
    QString fileName = localPath;
    fileName.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    parts.replace(QLatin1String("{rndsum1}"), delimiter)
        .replace(QLatin1String("$2"), SizeFieldName)
        .replace(QLatin1String("$3"), SizeFieldValue)
        .replace(QLatin1String("{name}"), FileFieldName)
        .replace(QLatin1String("{filename}"), fileName)
        .replace(QLatin1String("{mimetype}"), FileMimeType)
        .replace(LineMarker, CrLf);
    request.partHeaders = toGbk(parts);
    // With 16 random characters the delimiter has 40 characters (24 of prefix plus 16), so the
    // closing is 44 bytes: CR LF, the delimiter and "--".
    request.closing = toGbk(CrLf + delimiter + QStringLiteral("--"));

    // Measured on the GBK bytes, so it must follow the encoding; the header itself is not counted.
    // Example: 300 bytes of part headers, a 10000-byte file and a 44-byte closing give 10344.
    const qint64 length = request.partHeaders.size() + fileSize + request.closing.size();
    QString header = HeaderTemplate;
    // The Content-Type boundary drops the delimiter's first two dashes, because each delimiter
    // line in the body is "--" followed by the boundary.
    header.replace(QLatin1String("{post}"), QStringLiteral("POST ") + address.path + QStringLiteral(" HTTP/1.1"))
        .replace(QLatin1String("{host}"), QStringLiteral("Host: ") + address.host)
        .replace(QLatin1String("{rndsum2}"), delimiter.mid(2))
        .replace(QLatin1String("{lens}"), QString::number(length))
        .replace(LineMarker, CrLf);
    request.header = toGbk(header);
    return request;
}

} // namespace movari
