#pragma once

#include "GbkRawText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace movari {

// The client's small text files: GBK, CR LF line ends, rewritten whole. A save
// either replaces the file with the complete new content or leaves the old file
// as it was; a failure comes back as a one-line message that names the file,
// and is logged.
namespace TextFile {

// One line as read: its text with its bytes, and the bytes of its line end
// ("" for a last line without one).
struct Line {
    GbkRawText text;
    QByteArray end;
};

struct ReadResult {
    bool ok = false;      // the file was read whole
    bool missing = false; // there is no such file
    QString error;        // message naming the file, when it exists but could not be read
    QString reason;       // the bare reason of that failure ("Permission denied")
    QList<Line> lines;
};

// Reads the file into lines (CR LF, LF or CR ends).
ReadResult read(const QString& path);

// Reads all lines as text; ok false when the file is missing or unreadable.
QStringList readLines(const QString& path, bool* ok = nullptr);

// The bytes of the lines, each with its own line end.
QByteArray bytesOf(const QList<Line>& lines);

// Replaces the file with the bytes. The bytes go to a temporary file next to
// it, which is renamed over the old one only when every byte was written, so a
// failed or interrupted save leaves the old file as it was.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Replaces the file with the given lines, each encoded and followed by CR LF.
bool writeLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// Deletes the file; a missing file is not an error.
bool remove(const QString& path, QString* error = nullptr);

// The temporary files that interrupted saves of the file left next to it.
QStringList leftoverSaveFiles(const QString& path);

} // namespace TextFile

} // namespace movari
