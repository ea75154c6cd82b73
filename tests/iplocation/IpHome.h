#pragma once

#include "QQWryBuilder.h"
#include "TempHome.h"
#include "iplocation/CIP.h"
#include "iplocation/QQWryDatabase.h"

// A program directory whose "\mvp.dat" the test writes; every lookup looks at
// the file on disk, so a rewrite is seen at once.
class IpHome : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        m_interval = movari::QQWryDatabase::recheckInterval();
        movari::QQWryDatabase::setRecheckInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        movari::QQWryDatabase::setRecheckInterval(m_interval);
        TempHome::TearDown();
    }

    QString database() const { return path(QStringLiteral("\\mvp.dat")); }
    void writeDatabase(const QByteArray& bytes) const { writeBytes(QStringLiteral("\\mvp.dat"), bytes); }
    movari::CIP cip() const { return movari::CIP(database(), QStringLiteral(" CZ88.NET")); }

private:
    std::chrono::milliseconds m_interval{};
};
