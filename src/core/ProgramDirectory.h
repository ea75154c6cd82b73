#pragma once

#include <QString>

namespace movari {

// The directory every file of the client lives in: $MOVARI_HOME when set;
// for an installed client (InstalledMarker beside the executable) the user's
// data folder, $XDG_DATA_HOME/movari (default ~/.local/share/movari), created
// when missing; otherwise the directory of the running executable.
QString programDirectory();

// The file the package installs beside the programs.
inline constexpr const char* InstalledMarker = "movari-installed";
// $XDG_DATA_HOME/movari, or ~/.local/share/movari.
QString installedProgramDirectory();

// Joins the program directory with a file name as the client names its files,
// with a leading backslash ("\peizhi.ini"); the backslash is the Windows
// separator and is replaced by the platform's own.
QString programFile(const QString& dir, const QString& name);
QString programFile(const QString& name);

} // namespace movari
