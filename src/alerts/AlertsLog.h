#pragma once

#include <QLoggingCategory>

// Log lines of alerts, pop-ups and notices ("movari.alerts").
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)
