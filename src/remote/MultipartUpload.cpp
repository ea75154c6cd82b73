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
const char* const FileTemplate =
    "$1\\r\\nContent-Disposition: form-data; name=\"$2\"; filename=\"$3\"\\r\\nContent-Type: $4\\r\\n\\r\\n";
const char* const ClosingTemplate = "\\r\\n$1--\\r\\n";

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
    QString d = QString(29, QLatin1Char('-')) + QStringLiteral("7da");
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 10; ++i)
        d += alphabet.at(int(random->bounded(alphabet.size())));
    return d;
}

void MultipartUpload::appendTemplate(QString text, const QString& a2, const QString& a3, const QString& a4) {
    text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("$1"), m_boundary);
    text.replace(QStringLiteral("$2"), a2);
    text.replace(QStringLiteral("$3"), a3);
    text.replace(QStringLiteral("$4"), a4);
    m_body += StringToBytes(text, m_charset);
}

void MultipartUpload::AddForm(const QString& strName, const QString& strValue) {
    appendTemplate(QString::fromLatin1(FormTemplate), strName, strValue, {});
}

void MultipartUpload::AddFile(const QString& strName, const QString& strFileName, const QString& strFileType,
                              const QByteArray& vtValue) {
    appendTemplate(QString::fromLatin1(FileTemplate), strName, strFileName, strFileType);
    m_body += vtValue;
}

bool MultipartUpload::AddFileFromPath(const QString& strName, const QString& strFileName, const QString& strFileType,
                                      const QString& strPath) {
    const auto bytes = GetFileBinary(strPath);
    if (!bytes)
        return false;
    AddFile(strName, strFileName, strFileType, *bytes);
    return true;
}

QString MultipartUpload::Upload(const QString& url) {
    QString closing = QString::fromLatin1(ClosingTemplate);
    closing.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    closing.replace(QStringLiteral("$1"), m_boundary);
    m_body += StringToBytes(closing, m_charset);

    const QByteArray announced = m_boundary.mid(2).toLatin1();
    const HttpReply reply =
        m_http.send("POST", url, {{"Content-Type", "multipart/form-data; boundary=" + announced}}, m_body.mid(2));
    if (!reply.answered || reply.body.isEmpty())
        return {};
    return BytesToString(reply.body, m_charset);
}

QByteArray MultipartUpload::StringToBytes(const QString& strData, const QString& strCharset) {
    if (const auto builtin = builtinEncoding(strCharset)) {
        QStringEncoder encoder(*builtin); // writes no byte-order mark
        return encoder.encode(strData);
    }
    QStringEncoder encoder(strCharset.toLatin1().constData());
    if (!encoder.isValid())
        return strData.toUtf8();
    return encoder.encode(strData);
}

QString MultipartUpload::BytesToString(const QByteArray& vtData, const QString& strCharset) {
    if (const auto builtin = builtinEncoding(strCharset)) {
        QStringDecoder decoder(*builtin, QStringConverter::Flag::Default);
        return decoder.decode(vtData);
    }
    QStringDecoder decoder(strCharset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(vtData);
    return decoder.decode(vtData);
}

std::optional<QByteArray> GetFileBinary(const QString& strPath) {
    QFile file(strPath);
    if (strPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace movari
