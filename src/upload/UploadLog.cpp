/*
 * Defines the upload log category, with info messages and above on by default.
 */
#include "upload/UploadLog.h"

Q_LOGGING_CATEGORY(lcUpload, "movari.upload", QtInfoMsg)
