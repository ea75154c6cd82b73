/*
 * Defines the sign-in log category, which logs info and above by default.
 */
#include "signin/SignInLog.h"

Q_LOGGING_CATEGORY(lcSignIn, "movari.signin", QtInfoMsg)
