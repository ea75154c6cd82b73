#pragma once

#include <QString>

namespace movari {

// The IP database publisher's placeholder text configured in the service.ini
// of a program directory. Kept per directory and read again only when
// service.ini has changed (another inode, size or modification time, or it
// appeared or went), which is looked at no more often than the IP database
// itself (QQWryDatabase::recheckInterval). Callable from any thread.
QString ipPlaceholder(const QString& programDir);

} // namespace movari
