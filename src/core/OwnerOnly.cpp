/*
 * Restricts files and folders to their owner with the OwnerOnlyFile and OwnerOnlyFolder permission
 * sets and logs failures on the core category. The path form of restrictToOwner returns true for
 * missing files and symbolic links, and otherwise works through a QFile. makeOwnerFolder creates
 * each missing folder level in turn, so each new level gets owner-only permissions.
 */
#include "core/OwnerOnly.h"

#include "core/CoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace movari {

bool restrictToOwner(QFileDevice& file) {
    // setPermissions is only called when the permissions differ.
    if (file.permissions() == OwnerOnlyFile || file.setPermissions(OwnerOnlyFile))
        return true;
    qCWarning(lcCore).noquote() << "could not restrict" << file.fileName() << "to its owner:" << file.errorString();
    return false;
}

bool restrictToOwner(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink())
        return true;
    QFile file(path);
    return restrictToOwner(file);
}

bool makeOwnerFolder(const QString& path) {
    const QString absolute = QDir(path).absolutePath();
    if (QFileInfo(absolute).isDir())
        return true;
    // The missing folders from the outermost one inwards.
    QStringList missing;
    // The walk goes up through parents until it reaches one that exists, and it stops at a root,
    // whose parent path is itself.
    for (QString p = absolute; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (QFileInfo(p).path() == p)
            break;
    }
    for (const QString& folder : missing) {
        // A failed mkdir is still accepted if the folder exists afterwards.
        if (!QDir().mkdir(folder, OwnerOnlyFolder) && !QFileInfo(folder).isDir()) {
            qCWarning(lcCore).noquote() << "could not make the folder" << folder;
            return false;
        }
    }
    return true;
}

} // namespace movari
