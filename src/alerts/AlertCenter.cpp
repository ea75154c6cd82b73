#include "alerts/AlertCenter.h"

namespace movari {

void AlertCenter::popUp() {
    if (m_outlets.bringWindowForward)
        m_outlets.bringWindowForward();
}

void AlertCenter::shake() {
    if (m_outlets.shakeWindow)
        m_outlets.shakeWindow();
}

void AlertCenter::confirm(const QString& text, const QString& scriptOnOk) {
    if (m_outlets.confirmInConsole)
        m_outlets.confirmInConsole(text, scriptOnOk);
}

void AlertCenter::showMessage(const QString& text) {
    if (m_outlets.showMessage)
        m_outlets.showMessage(text);
}

} // namespace movari
