#pragma once

#include "platform/GlobalShortcut.h"

#include <QList>

// A desktop key grab in memory: the test says which keys other programs
// hold and presses the held key itself.
class FakeGlobalShortcut final : public movari::GlobalShortcut {
public:
    GrabResult grabFunctionKey(int number) override {
        release();
        grabs << number;
        if (takenByOthers.contains(number))
            return GrabResult::TakenByOther;
        m_held = number;
        return GrabResult::Grabbed;
    }
    void release() override {
        if (m_held)
            ++releases;
        m_held = 0;
    }
    int heldKey() const override { return m_held; }

    // The held key is pressed; nothing happens when none is held.
    void press() {
        if (m_held)
            notifyPressed();
    }

    QList<int> takenByOthers;
    QList<int> grabs;
    int releases = 0;

private:
    int m_held = 0;
};
