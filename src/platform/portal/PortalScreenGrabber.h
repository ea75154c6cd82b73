#pragma once

#include "platform/AsyncScreenGrabber.h"
#include "platform/portal/PortalScreenshot.h"

#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

namespace movari {

// The screen from the desktop's Screenshot portal (Wayland sessions, where the
// X server cannot read other programs' windows). The portal gives the whole
// desktop; the screen holding the point is cut out of it, with its place and
// pixel ratio worked out from the screens' layout.
class PortalScreenGrabber final : public QObject, public AsyncScreenGrabber {
    Q_OBJECT
public:
    // The screens' places in logical pixels, the primary one first.
    using ScreenList = std::function<QList<QRect>()>;

    explicit PortalScreenGrabber(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Qt's screens by default (a QGuiApplication must exist).
    void setScreenList(ScreenList screens) { m_screens = std::move(screens); }
    PortalScreenshot& portal() { return m_portal; }

    void requestScreen(QPoint desktopPoint, Done done) override;
    void cancelRequest() override;
    bool requestRunning() const override { return m_portal.running(); }

    // The screens Qt knows, the primary one first.
    static QList<QRect> qtScreens();

private:
    void answer(const ScreenAnswer& answer);

    PortalScreenshot m_portal;
    ScreenList m_screens = &PortalScreenGrabber::qtScreens;
    QPoint m_point;
    Done m_done;
};

} // namespace movari
