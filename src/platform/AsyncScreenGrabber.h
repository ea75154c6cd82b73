#pragma once

#include "platform/ScreenGrabber.h"

#include <QColor>
#include <QString>

#include <functional>

namespace movari {

// What a screen request ends with: the picture, or a null picture and why not.
struct ScreenAnswer {
    ScreenPicture picture;
    // For the log, in English; empty when the picture came.
    QString reason;
    // For the agent, short ("无法截取屏幕：…"); empty when the picture came.
    QString agentMessage;

    bool ok() const { return !picture.image.isNull(); }
};

// Takes pictures of the screen where the picture comes later (a desktop
// service that answers over D-Bus).
class AsyncScreenGrabber {
public:
    using Done = std::function<void(const ScreenAnswer&)>;
    virtual ~AsyncScreenGrabber() = default;
    // Asks for the whole screen that holds the given desktop point. done runs
    // exactly once, unless cancelRequest() comes first; it may run before this
    // returns. A second request while one runs is answered at once with a failure.
    virtual void requestScreen(QPoint desktopPoint, Done done) = 0;
    // Forgets the running request (the capture was abandoned): done does not run.
    virtual void cancelRequest() = 0;
    virtual bool requestRunning() const = 0;
};

namespace screen_picture {

// A picture that cannot be the screen: null, empty, or every pixel the same
// black, grey or white (what a grab of a screen it may not read gives). Reads
// until the first pixel that differs, so a real screen costs a few pixels.
inline bool looksUnread(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return true;
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    if (qRed(first) != qGreen(first) || qGreen(first) != qBlue(first))
        return false;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0x00FFFFFF) != (first & 0x00FFFFFF))
                return false;
    }
    return true;
}

inline const QString& unreadAgentMessage() {
    static const QString message = QStringLiteral("无法截取屏幕：读不到屏幕内容");
    return message;
}

} // namespace screen_picture

// The synchronous grabber (X11) behind the asynchronous interface: answers
// before requestScreen returns, and turns a picture that cannot be the screen
// into a failure instead of handing it on.
class SyncScreenGrabberAdapter final : public AsyncScreenGrabber {
public:
    explicit SyncScreenGrabberAdapter(ScreenGrabber& grabber) : m_grabber(grabber) {}

    void requestScreen(QPoint desktopPoint, Done done) override {
        ScreenAnswer answer;
        answer.picture = m_grabber.grabScreenAt(desktopPoint);
        if (screen_picture::looksUnread(answer.picture.image)) {
            answer.reason =
                answer.picture.image.isNull()
                    ? QStringLiteral("the screen grab gave no picture")
                    : QStringLiteral("the screen grab gave one flat colour (%1): the screen was not readable")
                          .arg(QColor(answer.picture.image.pixel(0, 0)).name());
            answer.agentMessage = screen_picture::unreadAgentMessage();
            answer.picture.image = QImage();
        }
        if (done)
            done(answer);
    }
    void cancelRequest() override {}
    bool requestRunning() const override { return false; }

private:
    ScreenGrabber& m_grabber;
};

} // namespace movari
