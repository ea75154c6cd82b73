#pragma once

#include <QLoggingCategory>

namespace movari {

// Log category of the remote services: "movari.remote".
Q_DECLARE_LOGGING_CATEGORY(lcRemote)

} // namespace movari
