#include "platform/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace movari::DialogFolders {

namespace {

bool inside(const QString& folder, const QString& programDir) {
    if (programDir.isEmpty())
        return false;
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(programDir).canonicalFilePath();
    return !p.isEmpty() && (f == p || f.startsWith(p + QLatin1Char('/')));
}

QString usable(QStandardPaths::StandardLocation location, const QString& programDir) {
    const QString home = QDir::homePath();
    for (const QString& folder : {QStandardPaths::writableLocation(location), home}) {
        // The desktop names home itself when it has no such folder.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !inside(folder, programDir))
            return folder;
    }
    // Home is the program directory, or inside it: the folder above the program directory.
    return QFileInfo(QFileInfo(programDir).absoluteFilePath()).absolutePath();
}

} // namespace

QString pictures(const QString& programDir) {
    return usable(QStandardPaths::PicturesLocation, programDir);
}

QString downloads(const QString& programDir) {
    return usable(QStandardPaths::DownloadLocation, programDir);
}

} // namespace movari::DialogFolders
