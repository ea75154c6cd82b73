#include "IpArea.h"

#include "core/ProgramDirectory.h"
#include "iplocation/CIP.h"
#include "iplocation/IpPlaceholder.h"

namespace movari {

QString ipArea(const QString& address) {
    const QString dir = programDirectory();
    CIP cip(programFile(dir, QStringLiteral("\\mvp.dat")), ipPlaceholder(dir));
    cip.QQWry(address);
    return cip.Country() + cip.LocalStr();
}

} // namespace movari
