#pragma once

#include <functional>

namespace movari {

// One timer of a window, as the logic sees it: an interval, running or not, and
// what runs on each tick. Real ones wrap QTimer; tests drive fake ones.
class ManagedTimer {
public:
    virtual ~ManagedTimer() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

    void start(int ms) {
        setInterval(ms);
        start();
    }

    std::function<void()> onTimeout;
};

} // namespace movari
