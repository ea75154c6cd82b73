#include "TrayX11Desktop.h"

#include <QApplication>

#include <gtest/gtest.h>

// The capture tests need a real X server with a window manager. The server is
// started before the application object so that Qt connects to it; listing the
// cases starts nothing. Without Xvfb the cases skip.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = GTEST_FLAG_GET(list_tests);
    if (!listing && trayDesktop().startServer()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        trayDesktop().startWindowManager();
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    trayDesktop().stopServer();
    return result;
}
