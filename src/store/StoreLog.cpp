/*
 * Defines the "movari.store" log category, and logs a caught StoreError as a warning or a debug
 * line depending on its engine code.
 */
#include "store/StoreLog.h"

#include "store/StoreError.h"

namespace movari {

Q_LOGGING_CATEGORY(lcStore, "movari.store")

void logStoreFailure(const char* what, const StoreError& error) {
    if (error.engineCode() != 0)
        qCWarning(lcStore, "%s: %s", what, error.what());
    else
        qCDebug(lcStore, "%s: %s", what, error.what());
}

} // namespace movari
