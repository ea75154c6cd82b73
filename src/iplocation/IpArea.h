#pragma once

#include <QString>

namespace movari {

// The bridge's answer for an IP address: Country followed directly by LocalStr,
// looked up in the program directory's "\mvp.dat". Callable from any thread.
QString ipArea(const QString& address);

} // namespace movari
