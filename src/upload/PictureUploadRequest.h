#pragma once

#include <QByteArray>
#include <QString>

namespace movari {

// An upload address taken apart as the picture upload needs it.
struct UploadAddress {
    QString host;
    quint16 port = 80;
    QString path = QStringLiteral("/");
    QString query;

    // "http://host:port/path?query"; no port gives 80, no "/" gives the path "/".
    static UploadAddress parse(const QString& url);
};

// The multipart/form-data POST of one picture, in the picture server's form:
// a MAX_FILE_SIZE field, then the file part "uploadimg". All text is GBK.
// The file's bytes go between partHeaders and closing.
struct PictureUploadRequest {
    static constexpr int RandomCharacters = 16;

    QByteArray delimiter; // "------WebKitFormBoundary" + the random characters
    QByteArray header;    // request line and headers, ending with the blank line
    QByteArray partHeaders;
    QByteArray closing; // CR LF, the delimiter, "--"

    // randomCharacters: the boundary's own characters (letters and digits).
    static PictureUploadRequest build(const UploadAddress& address, const QString& localPath, qint64 fileSize,
                                      const QByteArray& randomCharacters);
    // Letters and digits drawn at random.
    static QByteArray randomBoundaryCharacters(int count = RandomCharacters);
};

} // namespace movari
