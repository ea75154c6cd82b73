#pragma once

#include "upload/PictureUploadRequest.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace movari {

// Sends one picture to the picture server as a multipart POST over a plain
// TCP socket, without waiting: the request goes out as the socket connects,
// the answer is collected as it arrives. One upload at a time; a new one
// replaces the one before.
class SocketUpload final : public QObject {
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutMs = 15000;
    static constexpr int ChunkBytes = 8192;

    explicit SocketUpload(QObject* parent = nullptr);
    ~SocketUpload() override;

    // Starts uploading the file to the address; false (and failed()) when the file cannot be read.
    bool start(const QString& url, const QString& filePath);
    // Closes the socket; an answer not taken yet is dropped.
    void close();

    // The answer's body once it is complete and the server accepted the upload ("" until then).
    QString completeAnswer() const { return m_complete ? m_body : QString(); }
    void clearAnswer();
    bool busy() const { return m_socket != nullptr; }

Q_SIGNALS:
    // The upload did not reach the server or the server refused it.
    void failed(const QString& reason);

private:
    // The socket's connection setup, in one place.
    void connectTo(const UploadAddress& address);
    void sendRequest();
    void readAnswer();
    void fail(const QString& reason);

    QTcpSocket* m_socket = nullptr;
    QTimer m_connectTimer;
    PictureUploadRequest m_request;
    QByteArray m_file;
    QByteArray m_received;
    QString m_body;
    bool m_complete = false;
};

} // namespace movari
