#pragma once

#include "platform/ScreenGrabber.h"

namespace movari {

// Reads the screen from the X server (the root window through Qt's xcb platform).
class X11ScreenGrabber final : public ScreenGrabber {
public:
    ScreenPicture grabScreenAt(QPoint desktopPoint) override;
};

} // namespace movari
