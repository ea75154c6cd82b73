#pragma once

#include <QLoggingCategory>

namespace movari {

// The IP location subsystem's log ("movari.iplocation").
Q_DECLARE_LOGGING_CATEGORY(lcIpLocation)

} // namespace movari
