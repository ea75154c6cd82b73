#pragma once

#include <QString>
#include <QtGlobal>

namespace movari {

// What the console page asks of the console window ("change_ms", "ActivationForm", "Activation").
class ConsoleWindowOperations {
public:
    virtual ~ConsoleWindowOperations() = default;
    // Switches between concise ("1") and workbench ("2") mode, loading the address.
    virtual void switchMode(const QString& address, const QString& mode) = 0;
    // True when the console window is the foreground window.
    virtual bool isForeground() = 0;
    // 1 when the console window is the foreground window, else 2; a foreground
    // window slid up at the edge gets its edge watch back unless a chat is open.
    virtual int activation() = 0;
};

} // namespace movari
