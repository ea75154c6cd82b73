#pragma once

#include <QString>

namespace movari {

// Writes one key of an INI-style profile file the way the Windows profile
// writer does: creates the file, the section or the key as needed and replaces
// an existing value. Section and key names match without regard to case.
// The file is GBK with CR LF line ends and is replaced atomically; only the
// edited line changes, every other byte is written back as it was read.
// Returns false when the file could not be read or written (the old file then
// stays as it was), with a one-line message naming the file in error.
bool writeProfileString(const QString& path, const QString& section, const QString& key, const QString& value,
                        QString* error = nullptr);

// Reads one key ("" when absent).
QString readProfileString(const QString& path, const QString& section, const QString& key);

} // namespace movari
