#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace movari {

class HttpClient;

// A multipart/form-data body built part by part in memory and posted in one
// request. Texts become bytes in the chosen charset (initially "GBK"); the
// answer is read back in the same charset. Callers add one form part first and
// then one file part: the first two bytes of the body are not sent, so the
// body starts with the delimiter that the header announces.
class MultipartUpload {
public:
    explicit MultipartUpload(HttpClient& http);

    void setCharset(const QString& charset) { m_charset = charset; }
    const QString& charset() const { return m_charset; }

    void addField(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& fileName, const QString& contentType, const QByteArray& bytes);
    // The file part with the bytes of the file at path; false (nothing
    // appended) when the file cannot be read.
    bool addFileFromPath(const QString& name, const QString& fileName, const QString& contentType, const QString& path);

    // Appends the closing and posts the body from its third byte; the answer
    // as text, empty when it has no body bytes or no answer came.
    QString post(const QString& url);

    // The boundary value D: 29 hyphens, "7da" and 10 random characters.
    const QString& boundaryValue() const { return m_boundary; }
    // The bytes appended so far (all of them, including the first two).
    const QByteArray& bodyBytes() const { return m_body; }

    static QByteArray toBytes(const QString& text, const QString& charset);
    static QString toText(const QByteArray& bytes, const QString& charset);
    static QString makeBoundary();

private:
    void appendTemplate(QString text, const QString& a2, const QString& a3, const QString& a4);

    HttpClient& m_http;
    QByteArray m_body;
    QString m_charset = QStringLiteral("GBK");
    QString m_boundary;
};

// The whole file as bytes; nullopt when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace movari
