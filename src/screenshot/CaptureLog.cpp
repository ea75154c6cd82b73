/*
 * Defines the capture log category, with messages below info level off by default.
 */
#include "screenshot/CaptureLog.h"

Q_LOGGING_CATEGORY(lcCapture, "movari.capture", QtInfoMsg)
