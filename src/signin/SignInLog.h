#pragma once

#include <QLoggingCategory>

// Log lines of sign-in and the login window ("movari.signin").
Q_DECLARE_LOGGING_CATEGORY(lcSignIn)
