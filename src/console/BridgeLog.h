#pragma once

#include <QLoggingCategory>

namespace movari {

// Log category of the script bridge: "movari.bridge".
Q_DECLARE_LOGGING_CATEGORY(lcBridge)

} // namespace movari
