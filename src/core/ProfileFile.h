#pragma once

#include <QString>

namespace movari {

// Writes one key of an INI-style profile file the way the Windows profile
// writer does: creates the file, the section or the key as needed and replaces
// an existing value. Section and key names match without regard to case.
// The file is GBK with CR LF line ends and is replaced atomically.
bool writeProfileString(const QString& path, const QString& section, const QString& key, const QString& value);

// Reads one key ("" when absent).
QString readProfileString(const QString& path, const QString& section, const QString& key);

} // namespace movari
