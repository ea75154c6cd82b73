#pragma once

#include <QString>

namespace movari {

// Where a file the console page asks to download may be written: only inside
// the downloads folder of the program directory. The page names the file; the
// name may hold sub-folders ("a/b.txt" or "a\b.txt") but never leaves the folder.
namespace DownloadTarget {

// "<programDir>/downloads"
QString folder(const QString& programDir);

// The path inside downloadsDir for the page's name, or "" when the name is
// refused (empty, absolute, a drive letter, "." or ".." segments, control
// characters). why gets the reason of a refusal.
QString resolve(const QString& downloadsDir, const QString& requested, QString* why = nullptr);

// path when nothing lies there, else the first free "name (n).ext" beside it.
QString freeName(const QString& path);

} // namespace DownloadTarget
} // namespace movari
