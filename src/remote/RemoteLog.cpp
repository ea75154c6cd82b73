/*
 * Defines the lcRemote logging category, named "movari.remote".
 */
#include "remote/RemoteLog.h"

namespace movari {

Q_LOGGING_CATEGORY(lcRemote, "movari.remote")

} // namespace movari
