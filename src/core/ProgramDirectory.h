#pragma once

#include <QString>

namespace movari {

// The directory every file of the client lives in: $MOVARI_HOME when set,
// otherwise the directory of the running executable.
QString programDirectory();

// Joins the program directory with a file name as the client names its files,
// with a leading backslash ("\peizhi.ini"); the backslash is the Windows
// separator and is replaced by the platform's own.
QString programFile(const QString& dir, const QString& name);
QString programFile(const QString& name);

} // namespace movari
