#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh program directory per test, set as $MOVARI_HOME for the test's run;
// $XDG_CONFIG_HOME points into it as well.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const;

    // Raw file access, for byte-exact checks.
    QByteArray readBytes(const QString& name) const;
    void writeBytes(const QString& name, const QByteArray& bytes) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfigHome;
};

// Directory of the checked-in fixtures: the data folder beside the test's sources.
#ifdef MOVARI_TEST_DATA_DIR
inline QString testDataDir() {
    return QStringLiteral(MOVARI_TEST_DATA_DIR);
}
#endif
