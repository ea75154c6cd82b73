/*
 * Defines the script bridge's log category, named "movari.bridge".
 */
#include "console/BridgeLog.h"

namespace movari {

Q_LOGGING_CATEGORY(lcBridge, "movari.bridge")

} // namespace movari
