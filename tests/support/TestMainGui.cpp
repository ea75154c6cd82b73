#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "platform/qt/PageCalls.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    movari::PageCallWaits::registerScheme();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Listing the cases at build time runs this too, often without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
