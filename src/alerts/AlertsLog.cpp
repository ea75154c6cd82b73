/*
 * Declares the alerts category; info and higher messages show by default.
 */
#include "alerts/AlertsLog.h"

Q_LOGGING_CATEGORY(lcAlerts, "movari.alerts", QtInfoMsg)
