#pragma once

#include "QQWryBuilder.h"
#include "TempHome.h"
#include "iplocation/IpLocator.h"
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
    movari::IpLocator cip() const { return movari::IpLocator(database(), QStringLiteral(" CZ88.NET")); }

private:
    std::chrono::milliseconds m_interval{};
};
