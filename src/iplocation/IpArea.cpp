#include "IpArea.h"

#include "iplocation/CIP.h"

namespace movari {

QString ipArea(const QString& address) {
    CIP cip;
    cip.QQWry(address);
    return cip.Country() + cip.LocalStr();
}

} // namespace movari
