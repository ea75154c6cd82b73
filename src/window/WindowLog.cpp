/*
 * Defines the console window's log category; debug messages are off unless enabled.
 */
#include "window/WindowLog.h"

Q_LOGGING_CATEGORY(lcWindow, "movari.window", QtInfoMsg)
