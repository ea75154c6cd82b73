/*
 * Defines lcSystem; debug messages are off by default, info and above on.
 */
#include "system/SystemLog.h"

Q_LOGGING_CATEGORY(lcSystem, "movari.system", QtInfoMsg)
