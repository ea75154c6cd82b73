#pragma once

#include "console/ClientOperations.h"

#include <functional>

namespace movari {

class FrmMain;

// The page operations that the main window answers itself so far: the two
// confirmation pop-ups and bringing the window forward.
class ConsoleOperations final : public ClientOperations {
public:
    explicit ConsoleOperations(FrmMain& main) : m_main(main) {}

    void showform1() override;
    void querenkuang(const QString& neirong, const QString& huidiao) override;
    void tanchuk(const QString& xianshi) override;

private:
    FrmMain& m_main;
};

} // namespace movari
