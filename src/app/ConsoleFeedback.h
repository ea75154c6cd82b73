#pragma once

#include "console/ConsoleHost.h"

#include <functional>

namespace movari {

// What page polling reads from the console, handed to the areas that show it:
// the alert-mode and sound checks, the idle captions and leave time, the hot
// key, the tip window. Each outlet is optional; the app connects what exists.
class ConsoleFeedback final : public ConsoleHost {
public:
    struct Outlets {
        std::function<void(bool on)> soundChecked;
        std::function<void(int mode)> alertModeChecked;
        std::function<void(const QString& awayCaption, const QString& invisibleCaption)> idleCaptions;
        std::function<void(int functionKey, const QString& openCaption, const QString& hotKeyCaption)> hotKey;
        std::function<void()> closeTip;
    };

    void setOutlets(Outlets outlets) { m_outlets = std::move(outlets); }

    void setSoundChecked(bool on) override {
        if (m_outlets.soundChecked)
            m_outlets.soundChecked(on);
    }
    void setAlertModeChecked(int mode) override {
        if (m_outlets.alertModeChecked)
            m_outlets.alertModeChecked(mode);
    }
    void setIdleCaptions(const QString& away, const QString& invisible) override {
        if (m_outlets.idleCaptions)
            m_outlets.idleCaptions(away, invisible);
    }
    void registerHotKey(int functionKey, const QString& openCaption, const QString& hotKeyCaption) override {
        if (m_outlets.hotKey)
            m_outlets.hotKey(functionKey, openCaption, hotKeyCaption);
    }
    void closeTipWindow() override {
        if (m_outlets.closeTip)
            m_outlets.closeTip();
    }

private:
    Outlets m_outlets;
};

} // namespace movari
