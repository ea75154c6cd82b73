#pragma once

#include <QFileDevice>
#include <QString>

namespace movari {

// The client's files hold the agent's accounts, scrambled passwords and chat
// records: in the program directory, files are the agent's alone (0600) and
// so are the folders the client makes (0700). A save tightens a looser file
// that an older client left.

// Read and write for the owner only.
inline constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Restricts an open file (a QSaveFile before its commit, too) to its owner.
bool restrictToOwner(QFileDevice& file);
// Restricts the file at path, when there is one; true when there is none.
bool restrictToOwner(const QString& path);
// Makes the folder (and its missing parents, which get the same); folders
// made here are the owner's alone. False when the folder cannot be made.
bool makeOwnerFolder(const QString& path);

} // namespace movari
