#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace movari::demo {

// The picture server of the demo service, under "/pic<n>": takes screenshot
// uploads ("/pic<n>/upload.movari", multipart field "uploadimg"), keeps the
// files in memory under names of its own and serves them back
// ("/pic<n>/files/<name>"). The answer to an upload is the file's path.
// "/pic<n>/upload.jsp" is the file upload page (a form with the file field
// "FileName"/"Filename" and the button "submit"); its answer is the stored
// path, or the size refusal, as bare text (text/html unless set to text/plain).
class DemoPictureServer {
public:
    // Largest file taken (bytes); larger uploads are refused.
    static constexpr qsizetype MaxFileBytes = 5 * 1024 * 1024;
    // The upload page's answer for a file over the limit.
    static inline const QString TooLargeText = QStringLiteral("您上传的文件最大不能超过5M!!");
    // The upload page's answer: the bare text.
    static QByteArray answerPage(const QString& text);
    // Answers the upload page as text/plain instead of text/html.
    void setPlainTextAnswers(bool on) { m_plainTextAnswers = on; }

    void addRoutes(QHttpServer& server);

    // The stored file at a path as answered ("files/<name>"), empty when none.
    QByteArray file(const QString& path) const { return m_files.value(path); }
    QString lastPath() const { return m_lastPath; }
    int uploads() const { return int(m_files.size()); }

    // The multipart part with the given field name (content and file name);
    // false when the body is not a multipart form with that field.
    static bool findPart(const QByteArray& contentType, const QByteArray& body, const QByteArray& field,
                         QByteArray* content, QByteArray* fileName);

private:
    QHttpServerResponse upload(const QHttpServerRequest& request);
    QHttpServerResponse pageUpload(const QHttpServerRequest& request);
    // Keeps the content under a name of its own; returns its path ("files/<name>").
    QString store(const QByteArray& content, const QByteArray& fileName);

    QHash<QString, QByteArray> m_files;
    QString m_lastPath;
    bool m_plainTextAnswers = false;
};

} // namespace movari::demo
