/*
 * Timers made by createTimer() add themselves to the source's list when built and take themselves
 * out when destroyed, so advance() only ever scans timers that still exist. start() sets a due
 * time from the virtual clock, and advance() picks the earliest active timer due by the target
 * time, moves the clock to it, reschedules or ends it, and then calls its onTimeout. The list is
 * scanned afresh for each firing, so a callback may start, stop, create or destroy other timers
 * and advance() sees the change. Ties in due time go to the timer made first.
 */
#pragma once

#include "platform/TimerSource.h"

#include <QtGlobal>

#include <vector>

// Timers on a virtual clock: advance() fires every timer that falls due, in
// time order, as the event loop would.
class FakeTimerSource final : public movari::TimerSource {
public:
    class FakeTimer final : public movari::ManagedTimer {
    public:
        // Each timer takes the next number from the source's counter; advance() uses it to order
        // timers due at the same tick.
        FakeTimer(FakeTimerSource& source, int interval, bool singleShot)
            : m_source(source), m_interval(interval), m_singleShot(singleShot), m_order(source.m_nextOrder++) {
            m_source.m_timers.push_back(this);
        }
        ~FakeTimer() override { std::erase(m_source.m_timers, this); }
        void start() override {
            m_active = true;
            // The due time is counted from the clock at the call, so restarting an active timer
            // pushes it back: started at 1000000 with an interval of 50, it is due at 1000050.
            m_due = m_source.m_now + m_interval;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        // The new interval does not move the current due time; it counts from the next start() or
        // repeat.
        void setInterval(int ms) override { m_interval = ms; }
        int interval() const override { return m_interval; }

    private:
        friend class FakeTimerSource;
        FakeTimerSource& m_source;
        int m_interval;
        bool m_singleShot;
        bool m_active = false;
        qint64 m_due = 0;
        qint64 m_order;
    };

    std::unique_ptr<movari::ManagedTimer> createTimer(int intervalMs, bool singleShot) override {
        return std::make_unique<FakeTimer>(*this, intervalMs, singleShot);
    }
    qint64 tickMs() const override { return m_now; }

    void advance(qint64 ms) {
        const qint64 target = m_now + ms;
        for (;;) {
            FakeTimer* next = nullptr;
            for (FakeTimer* t : m_timers) {
                // The earliest due time wins, and on equal due times the lower order number, that
                // is the timer created first.
                if (t->m_active && t->m_due <= target &&
                    (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order)))
                    next = t;
            }
            if (!next)
                break;
            // The clock is moved before the callback, so tickMs() read inside it gives the firing
            // time, not the target.
            m_now = next->m_due;
            if (next->m_singleShot)
                next->m_active = false;
            else
                next->m_due += std::max(next->m_interval, 1);
            if (next->onTimeout)
                next->onTimeout();
        }
        // The clock ends on the target even when no timer fired.
        m_now = target;
    }

private:
    std::vector<FakeTimer*> m_timers;
    qint64 m_now = 1000000;
    qint64 m_nextOrder = 0;
};
