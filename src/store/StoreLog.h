#pragma once

#include <QLoggingCategory>

namespace movari {

// Log category of the local store: "movari.store".
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace movari
