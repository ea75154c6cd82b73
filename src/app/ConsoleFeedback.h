#pragma once

#include "console/ConsoleHost.h"

#include <QObject>
#include <QString>

namespace movari {

// What page polling reads from the console, as events for the areas that
// show it: the alert-mode and sound checks, the idle captions and leave time,
// the hot key, the tip window.
class ConsoleFeedback final : public QObject, public ConsoleHost {
    Q_OBJECT
public:
    void setSoundChecked(bool on) override { Q_EMIT soundChecked(on); }
    void setAlertModeChecked(int mode) override { Q_EMIT alertModeChecked(mode); }
    void setIdleCaptions(const QString& away, const QString& invisible) override {
        Q_EMIT idleCaptionsRead(away, invisible);
    }
    void registerHotKey(int functionKey, const QString& openCaption, const QString& hotKeyCaption) override {
        Q_EMIT hotKeyRegistered(functionKey, openCaption, hotKeyCaption);
    }
    void closeTipWindow() override { Q_EMIT tipCloseRequested(); }

Q_SIGNALS:
    void soundChecked(bool on);
    void alertModeChecked(int mode);
    void idleCaptionsRead(const QString& awayCaption, const QString& invisibleCaption);
    void hotKeyRegistered(int functionKey, const QString& openCaption, const QString& hotKeyCaption);
    void tipCloseRequested();
};

} // namespace movari
