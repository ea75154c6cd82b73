#include "ProgramDirectory.h"

#include "core/OwnerOnly.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace movari {

namespace {

QString executableDirectory() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString installedProgramDirectory() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/movari"));
}

QString programDirectory() {
    const QString home = qEnvironmentVariable("MOVARI_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    const QString exeDir = executableDirectory();
    // An installed client (the package puts this marker beside the programs)
    // cannot write where it lies: its files go to the user's data folder,
    // created on first use; the files themselves are created with their
    // defaults by the start-up as in any empty program directory.
    if (QFileInfo::exists(QDir(exeDir).filePath(QLatin1String(InstalledMarker)))) {
        const QString dir = installedProgramDirectory();
        makeOwnerFolder(dir);
        return dir;
    }
    return exeDir;
}

QString programFile(const QString& dir, const QString& name) {
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(dir).filePath(relative);
}

QString programFile(const QString& name) {
    return programFile(programDirectory(), name);
}

} // namespace movari
