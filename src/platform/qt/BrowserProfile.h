#pragma once

// The browser profile of the client's browsers: cookies, localStorage,
// IndexedDB and the HTTP cache. A client keeps them on disk in its program
// directory ("browser/"), so that they last from one run to the next and two
// program directories never share them. Programs that name no program
// directory (tests, tools) get a profile off the record, in memory only.

#include <QString>

class QWebEngineProfile;

namespace movari::BrowserProfile {

// The largest the disk cache grows to.
inline constexpr int DiskCacheBytes = 64 * 1024 * 1024;

// "<programDir>/browser": where the profile of that program directory lives.
QString folder(const QString& programDir);

// Browsers made from now on use the persistent profile of programDir (made
// on first use, once per directory and process). The folder is the owner's alone.
void useProgramDirectory(const QString& programDir);

// The profile browsers made now use: the program directory's, or the one off
// the record when no directory was named.
QWebEngineProfile* current();

} // namespace movari::BrowserProfile
