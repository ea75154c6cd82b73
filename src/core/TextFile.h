#pragma once

#include <QString>
#include <QStringList>

namespace movari {

// The client's small text files: GBK, CR LF line ends, rewritten whole.
namespace TextFile {

// Reads all lines (CR LF, LF or CR ends); nullopt-like: ok false when unreadable.
QStringList readLines(const QString& path, bool* ok = nullptr);

// Replaces the file with the given lines, each followed by CR LF. The text goes
// to a temporary file first and is renamed over the old one, so a failed or
// interrupted write leaves the old file as it was.
bool writeLines(const QString& path, const QStringList& lines);

} // namespace TextFile

} // namespace movari
