/*
 * Defines the portal backends' logging category, showing info messages and above by default.
 */
#include "platform/portal/PortalLog.h"

Q_LOGGING_CATEGORY(lcPortal, "movari.platform.portal", QtInfoMsg)
