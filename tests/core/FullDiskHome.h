#pragma once

#include "TempHome.h"

#include <QString>

#include <memory>

// A program directory where saves really fail for lack of space. The directory
// is a small tmpfs that the test fills up before the save; where mounting is
// not allowed, a file-size limit of 0 on this process (with SIGXFSZ ignored)
// makes the same writes fail instead ("File too large").
class FullDiskHome : public TempHome {
public:
    // Writes fail from its creation until it is gone.
    class Full {
    public:
        virtual ~Full() = default;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Full> fillUp();

    bool onTmpfs() const { return m_mounted; }

private:
    bool m_mounted = false;
};
