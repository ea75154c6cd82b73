#pragma once

#include <QLoggingCategory>

// Log lines of screen capture, annotation and saving ("movari.capture").
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
