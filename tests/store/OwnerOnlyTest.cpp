// The client's files and folders in the program directory are the agent's alone.

#include "TempHome.h"

#include "core/OwnerOnly.h"
#include "core/TextFile.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace movari;

namespace {

QFileDevice::Permissions modeOf(const QString& path) {
    // Only the permission bits of owner, group and others.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
            QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
            QFileDevice::ExeOther);
}

// Owner read and write, with group and others read only: the rw-r--r-- mode that saving and
// opening must narrow.
constexpr QFileDevice::Permissions Loose = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther;

class OwnerOnly : public TempHome {};

TEST_F(OwnerOnly, SavedFilesAreTheOwnersNewOrOld) {
    // The first pass saves a new file. The second pass first writes the file and loosens it, so a
    // rewrite of an existing file must also narrow it to OwnerOnlyFile.
    for (const bool existedLoose : {false, true}) {
        const QString file = path(existedLoose ? QStringLiteral("\\jilu.ini") : QStringLiteral("\\movari.ini"));
        if (existedLoose) {
            ASSERT_TRUE(TextFile::writeBytes(file, "old\r\n"));
            ASSERT_TRUE(QFile::setPermissions(file, Loose));
            ASSERT_EQ(modeOf(file), Loose);
        }
        ASSERT_TRUE(TextFile::writeBytes(file, "new\r\n"));
        EXPECT_EQ(modeOf(file), OwnerOnlyFile) << file.toStdString();
    }
}

TEST_F(OwnerOnly, TheStoreIsTheOwnersWithItsJournal) {
    const QString fresh = path(QStringLiteral("\\ldb.dll"));
    // older is an existing empty file with loose bits, which SQLite opens as an empty database;
    // its mode must be narrowed just as a fresh one is created narrow.
    const QString older = path(QStringLiteral("\\old\\ldb.dll"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(older).path()));
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(older, Loose));
    for (const QString& file : {fresh, older}) {
        Database db;
        ASSERT_EQ(db.open(file), QString()) << file.toStdString();
        db.execute("CREATE TABLE IF NOT EXISTS t(x)");
        db.execute("INSERT INTO t VALUES (1)");
        EXPECT_EQ(modeOf(file), OwnerOnlyFile) << file.toStdString();
        // The write-ahead log exists only in WAL mode, so its mode is checked only when the file
        // is present.
        if (QFileInfo::exists(file + QStringLiteral("-wal")))
            EXPECT_EQ(modeOf(file + QStringLiteral("-wal")), OwnerOnlyFile) << file.toStdString();
    }
}

TEST_F(OwnerOnly, FoldersMadeAreTheOwnersAndOthersAreLeftAsTheyAre) {
    const QString made = QDir(dir()).filePath(QStringLiteral("a/b/c"));
    // makeOwnerFolder also creates the missing parents, and every level gets OwnerOnlyFolder.
    ASSERT_TRUE(makeOwnerFolder(made));
    for (const QString& folder : {made, QDir(dir()).filePath(QStringLiteral("a/b")), QDir(dir()).filePath(QStringLiteral("a"))})
        EXPECT_EQ(modeOf(folder), OwnerOnlyFolder) << folder.toStdString();
    const QFileDevice::Permissions before = modeOf(dir());
    // An existing folder is accepted and its permissions are left unchanged.
    EXPECT_TRUE(makeOwnerFolder(dir()));
    EXPECT_EQ(modeOf(dir()), before);
}

} // namespace
