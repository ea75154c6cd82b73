/*
 * Creates an IpLocator for each call, looks the address up, and returns country and area joined
 * without a separator.
 */
#include "IpArea.h"

#include "core/ProgramDirectory.h"
#include "iplocation/IpLocator.h"
#include "iplocation/IpPlaceholder.h"

namespace movari {

QString ipArea(const QString& address) {
    const QString dir = programDirectory();
    IpLocator cip(programFile(dir, QStringLiteral("\\mvp.dat")), ipPlaceholder(dir));
    cip.lookUp(address);
    return cip.country() + cip.area();
}

} // namespace movari
