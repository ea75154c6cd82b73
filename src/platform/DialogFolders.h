#pragma once

// Where the client's file dialogs open: the desktop's picture, download or
// home folder, never the program directory (whose files hold the agent's
// accounts and settings) nor a folder inside it.

#include <QString>

namespace movari::DialogFolders {

// The picture folder (XDG), else home. For choosing files to send and saving pictures.
QString pictures(const QString& programDir);
// The download folder (XDG), else home. For saving downloads.
QString downloads(const QString& programDir);

} // namespace movari::DialogFolders
