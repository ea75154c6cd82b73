/*
 * Points MOVARI_HOME and XDG_CONFIG_HOME into a fresh temporary directory for each test and puts
 * the earlier values back afterwards. The file helpers resolve names under that directory.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

void TempHome::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    // An unset variable and an empty one both read as empty here, and TearDown then unsets it.
    m_oldHome = qgetenv("MOVARI_HOME");
    qputenv("MOVARI_HOME", m_dir.path().toLocal8Bit());
    // The desktop's per-user configuration (the autostart entry among it) stays in the test's directory too.
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("xdg-config")).toLocal8Bit());
}

void TempHome::TearDown() {
    if (m_oldHome.isEmpty())
        qunsetenv("MOVARI_HOME");
    else
        qputenv("MOVARI_HOME", m_oldHome);
    if (m_oldConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString TempHome::path(const QString& name) const {
    QString relative = name;
    // "\\service.ini" and "/service.ini" both become service.ini inside the directory.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(m_dir.path()).filePath(relative);
}

QByteArray TempHome::readBytes(const QString& name) const {
    QFile f(path(name));
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TempHome::writeBytes(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    // On failure ASSERT_TRUE fails the test and returns from this helper without writing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

bool TempHome::exists(const QString& name) const {
    return QFile::exists(path(name));
}

