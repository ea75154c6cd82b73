#pragma once

#include <QLoggingCategory>

// Log lines of the console window ("movari.window").
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
