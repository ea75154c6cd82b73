#pragma once

#include <QString>

namespace movari {

// The bridge's answer for an IP address: country followed directly by area,
// looked up in the program directory's "\mvp.dat". Callable from any thread.
QString ipArea(const QString& address);

} // namespace movari
