#pragma once

#include <QLoggingCategory>

// Log lines of the desktop portal backends ("movari.platform.portal").
Q_DECLARE_LOGGING_CATEGORY(lcPortal)
