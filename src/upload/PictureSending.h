#pragma once

#include "platform/ManagedTimer.h"
#include "platform/Page.h"
#include "platform/TimerSource.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace movari {

class SocketUpload;

// A finished screenshot on its way into the conversation: written as
// "\temp.jpg", uploaded to the picture server, and its address handed to the
// page ("capture" = 3, "capture_url", "sendcapture()") by a 500 ms watch once
// the server has answered. A failed upload tells the agent and the page; the
// file stays.
class PictureSending {
public:
    static constexpr int HandoverIntervalMs = 500;
    static constexpr int PathCharacters = 30;

    PictureSending(TimerSource& timers, SocketUpload& upload, QString programDir);

    void setPage(Page* page) { m_page = page; }
    // The picture server's address for the agent's server ("http://host:port").
    void setPictureServer(std::function<QString()> address) { m_pictureServer = std::move(address); }
    // Tells the agent that the picture did not go out.
    void setFailureNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }
    // A result went to the page.
    void setHandedOver(std::function<void()> handed) { m_handed = std::move(handed); }

    void send(const QImage& picture);
    // Closes the upload's socket and drops an answer not yet handed over.
    void closeUpload();
    bool waitingForAnswer() const { return m_handover->isActive(); }

    // The picture's address: the server, "/", the answer's last 30 characters, trimmed.
    static QString pictureAddress(const QString& server, const QString& answer);

private:
    void handoverTick();
    void failed(const QString& reason);

    SocketUpload& m_upload;
    QString m_dir;
    Page* m_page = nullptr;
    std::function<QString()> m_pictureServer;
    std::function<void(const QString&)> m_notice;
    std::function<void()> m_handed;
    std::unique_ptr<ManagedTimer> m_handover;
};

} // namespace movari
