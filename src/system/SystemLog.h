#pragma once

#include <QLoggingCategory>

// Log lines of tray, presence, idle, hot key, start with the session ("movari.system").
Q_DECLARE_LOGGING_CATEGORY(lcSystem)
