/*
 * Defines the logging category that the IP lookup code writes warnings to.
 */
#include "iplocation/IpLocationLog.h"

namespace movari {

Q_LOGGING_CATEGORY(lcIpLocation, "movari.iplocation")

} // namespace movari
