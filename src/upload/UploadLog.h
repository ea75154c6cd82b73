#pragma once

#include <QLoggingCategory>

// Log lines of file sending ("movari.upload").
Q_DECLARE_LOGGING_CATEGORY(lcUpload)
