/*
 * Answers three page operations by handing each to the main window: showform1 brings it forward,
 * querenkuang opens the console confirmation, and tanchuk asks a question with no follow-up.
 */
#include "app/ConsoleOperations.h"

#include "app/FrmMain.h"

namespace movari {

void ConsoleOperations::showform1() {
    m_main.bringToFront();
}

void ConsoleOperations::querenkuang(const QString& neirong, const QString& huidiao) {
    m_main.showConsoleConfirmation(neirong, huidiao);
}

void ConsoleOperations::tanchuk(const QString& xianshi) {
    m_main.askQuestion(xianshi, {});
}

} // namespace movari
