/*
 * Backs TimerSource with QTimer and QElapsedTimer. Each created timer owns its QTimer and forwards
 * every timeout to onTimeout, and tickMs() counts from the moment the source was constructed.
 */
#include "platform/QtTimerSource.h"

#include <QTimer>

namespace movari {

namespace {

class QtManagedTimer final : public ManagedTimer {
public:
    QtManagedTimer(int intervalMs, bool singleShot) {
        m_timer.setInterval(intervalMs);
        m_timer.setSingleShot(singleShot);
        // onTimeout is read at each tick, so it may be set or replaced after creation. The
        // connection ends with m_timer, so the captured this cannot outlive the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

QtTimerSource::QtTimerSource() {
    m_clock.start();
}

std::unique_ptr<ManagedTimer> QtTimerSource::createTimer(int intervalMs, bool singleShot) {
    return std::make_unique<QtManagedTimer>(intervalMs, singleShot);
}

qint64 QtTimerSource::tickMs() const {
    return m_clock.elapsed();
}

} // namespace movari
