/*
 * Answers screen requests by asking the Screenshot portal for the whole desktop and cutting out
 * the screen that holds the requested point. requestScreen stores the point and the callback, then
 * starts the portal request. The portal's captured or failed signal leads to answer, which hands
 * one ScreenAnswer to the stored callback and clears it. Only one request runs at a time: a second
 * one is answered at once as busy, and cancelRequest drops the callback so that no answer follows.
 */
#include "platform/portal/PortalScreenGrabber.h"

#include "platform/portal/DesktopPicture.h"
#include "platform/portal/PortalLog.h"

#include <QGuiApplication>
#include <QScreen>

namespace movari {

PortalScreenGrabber::PortalScreenGrabber(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_portal(bus) {
    connect(&m_portal, &PortalScreenshot::captured, this, [this](const QImage& desktop) {
        ScreenAnswer result;
        QString whyNot;
        // The screen layout is read when the picture arrives, not when it was requested; with no
        // layout function set, an empty list is passed.
        result.picture = screenOfDesktopPicture(desktop, m_screens ? m_screens() : QList<QRect>(), m_point, &whyNot);
        // A null image means the cut failed, and whyNot then holds the reason.
        if (result.picture.image.isNull()) {
            result.reason = whyNot;
            result.agentMessage = screen_picture::unreadAgentMessage();
            qCWarning(lcPortal).noquote() << "portal picture not usable:" << whyNot;
        }
        answer(result);
    });
    connect(&m_portal, &PortalScreenshot::failed, this, [this](const QString& reason, const QString& agentMessage) {
        // A Busy failure belongs to a refused second request, answered already.
        if (m_portal.lastFailure() == PortalScreenshot::Failure::Busy)
            return;
        ScreenAnswer result;
        result.reason = reason;
        result.agentMessage = agentMessage;
        answer(result);
    });
}

// With no primary screen, every screen is listed in Qt's order, since none of them equals the null
// primary.
QList<QRect> PortalScreenGrabber::qtScreens() {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->geometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->geometry();
    return screens;
}

void PortalScreenGrabber::requestScreen(QPoint desktopPoint, Done done) {
    // The busy answer is given synchronously, before returning, and m_point and m_done are left to
    // the running request.
    if (m_portal.running()) {
        ScreenAnswer busy;
        busy.reason = QStringLiteral("a screen request is still running");
        busy.agentMessage = PortalScreenshot::agentMessage(PortalScreenshot::Failure::Busy);
        if (done)
            done(busy);
        return;
    }
    m_point = desktopPoint;
    // answer consumes this callback, so it must be stored before the portal request starts.
    m_done = std::move(done);
    m_portal.request();
}

void PortalScreenGrabber::cancelRequest() {
    // Cleared first, so that even a signal already on its way finds no callback.
    m_done = nullptr;
    m_portal.cancel();
}

void PortalScreenGrabber::answer(const ScreenAnswer& result) {
    // Taken out before the call, so a callback that starts a new request keeps the new callback it
    // stored.
    Done done = std::exchange(m_done, nullptr);
    if (done)
        done(result);
}

} // namespace movari
