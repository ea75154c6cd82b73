#pragma once

#include "platform/IdleSource.h"

#include <QByteArray>

#include <memory>

struct _XDisplay;

namespace movari {

// Idle time from an X server's screen-saver extension (XScreenSaverQueryInfo).
// Holds its own connection to the display, so it does not depend on the GUI
// toolkit's connection.
class X11IdleSource final : public IdleSource {
public:
    // Connects to the display (empty: $DISPLAY). Null when there is no display
    // or it lacks the screen-saver extension.
    static std::unique_ptr<X11IdleSource> open(const QByteArray& displayName = {});
    ~X11IdleSource() override;

    X11IdleSource(const X11IdleSource&) = delete;
    X11IdleSource& operator=(const X11IdleSource&) = delete;

    std::optional<qint64> idleMs() const override;

private:
    explicit X11IdleSource(_XDisplay* display) : m_display(display) {}

    _XDisplay* m_display;
};

} // namespace movari
