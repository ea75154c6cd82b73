/*
 * Builds a multipart/form-data body in memory from text templates, encodes each piece in the
 * chosen charset and posts it through an HttpClient. addField and addFile go through
 * appendTemplate, which fills in the boundary and values and appends the encoded text. post()
 * appends the closing delimiter and sends everything from the third byte. The answer is decoded
 * with the same charset.
 */
#include "remote/MultipartUpload.h"

#include "remote/HttpClient.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

namespace movari {

namespace {

// The templates hold the two-character markers "\r\n" literally; they become
// CR LF before the values are put in.
const char* const FormTemplate = "--$1\\r\\nContent-Disposition: form-data; name=\"$2\"\\r\\n\\r\\n$3\\r\\n";
// Unlike the form template this one has no leading "--": the boundary is written bare.
const char* const FileTemplate =
    "$1\\r\\nContent-Disposition: form-data; name=\"$2\"; filename=\"$3\"\\r\\nContent-Type: $4\\r\\n\\r\\n";
const char* const ClosingTemplate = "\\r\\n$1--\\r\\n";

// Only "UNICODE", mapped to UTF-16 little-endian, and "UTF-8" are handled here,
// case-insensitively; any other name is looked up by the converter.
std::optional<QStringConverter::Encoding> builtinEncoding(const QString& charset) {
    const QString upper = charset.toUpper();
    if (upper == QLatin1String("UNICODE"))
        return QStringConverter::Utf16LE;
    if (upper == QLatin1String("UTF-8"))
        return QStringConverter::Utf8;
    return std::nullopt;
}

} // namespace

MultipartUpload::MultipartUpload(HttpClient& http) : m_http(http), m_boundary(makeBoundary()) {}

QString MultipartUpload::makeBoundary() {
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxzy0123456789");
    // The value is 42 characters long: 29 hyphens, "7da" and 10 random characters from the
    // alphabet.
    QString d = QString(29, QLatin1Char('-')) + QStringLiteral("7da");
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 10; ++i)
        d += alphabet.at(int(random->bounded(alphabet.size())));
    return d;
}

void MultipartUpload::appendTemplate(QString text, const QString& a2, const QString& a3, const QString& a4) {
    // The markers become CR LF before the values go in, so a value's own literal
    // backslash-r-backslash-n text is left as it is.
    text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("$1"), m_boundary);
    text.replace(QStringLiteral("$2"), a2);
    text.replace(QStringLiteral("$3"), a3);
    text.replace(QStringLiteral("$4"), a4);
    m_body += toBytes(text, m_charset);
}

void MultipartUpload::addField(const QString& name, const QString& value) {
    appendTemplate(QString::fromLatin1(FormTemplate), name, value, {});
}

void MultipartUpload::addFile(const QString& name, const QString& fileName, const QString& contentType,
                              const QByteArray& bytes) {
    appendTemplate(QString::fromLatin1(FileTemplate), name, fileName, contentType);
    // The file bytes are appended raw and are not re-encoded. The closing appended by post()
    // begins with CR LF and ends this part.
    m_body += bytes;
}

bool MultipartUpload::addFileFromPath(const QString& name, const QString& fileName, const QString& contentType,
                                      const QString& path) {
    // An unreadable file returns false before any template is appended, so the body is unchanged.
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return false;
    addFile(name, fileName, contentType, *bytes);
    return true;
}

QString MultipartUpload::post(const QString& url) {
    QString closing = QString::fromLatin1(ClosingTemplate);
    closing.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    closing.replace(QStringLiteral("$1"), m_boundary);
    m_body += toBytes(closing, m_charset);

    // Dropping two characters from the boundary makes the body's first line, the boundary without
    // its first two bytes, equal to "--" plus this announced value.
    const QByteArray announced = m_boundary.mid(2).toLatin1();
    const HttpReply reply =
        m_http.send("POST", url, {{"Content-Type", "multipart/form-data; boundary=" + announced}}, m_body.mid(2));
    if (!reply.answered || reply.body.isEmpty())
        return {};
    return toText(reply.body, m_charset);
}

QByteArray MultipartUpload::toBytes(const QString& text, const QString& charset) {
    if (const auto builtin = builtinEncoding(charset)) {
        QStringEncoder encoder(*builtin); // writes no byte-order mark
        return encoder.encode(text);
    }
    QStringEncoder encoder(charset.toLatin1().constData());
    // An unknown charset name falls back to UTF-8 for encoding; toText falls back the same way for
    // decoding.
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

QString MultipartUpload::toText(const QByteArray& bytes, const QString& charset) {
    if (const auto builtin = builtinEncoding(charset)) {
        QStringDecoder decoder(*builtin, QStringConverter::Flag::Default);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    // An empty path fails without opening anything. An empty file gives an empty array, not
    // nullopt.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace movari
