#include "TempHome.h"

#include <QDir>
#include <QFile>

void TempHome::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_oldHome = qgetenv("MOVARI_HOME");
    qputenv("MOVARI_HOME", m_dir.path().toLocal8Bit());
}

void TempHome::TearDown() {
    if (m_oldHome.isEmpty())
        qunsetenv("MOVARI_HOME");
    else
        qputenv("MOVARI_HOME", m_oldHome);
}

QString TempHome::path(const QString& name) const {
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(m_dir.path()).filePath(relative);
}

QByteArray TempHome::readBytes(const QString& name) const {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TempHome::writeBytes(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

bool TempHome::exists(const QString& name) const {
    return QFile::exists(path(name));
}

QString testDataDir() {
    return qEnvironmentVariable("MOVARI_TEST_DATA");
}
