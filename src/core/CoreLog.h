#pragma once

#include <QLoggingCategory>

namespace movari {

// Failures of the client core's files (settings, saved accounts): one line per
// failure, naming the file and the reason; never a password or its encoded form.
Q_DECLARE_LOGGING_CATEGORY(lcCore)

} // namespace movari
