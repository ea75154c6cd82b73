#include "CoreLog.h"

namespace movari {

Q_LOGGING_CATEGORY(lcCore, "movari.core")

} // namespace movari
