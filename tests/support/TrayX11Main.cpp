#include "TrayX11Desktop.h"

#include <QApplication>

#include <gtest/gtest.h>

// The tray tests need a real X server with a tray host. The server is started
// before the application object so that Qt connects to it; listing the cases
// starts nothing. Without Xvfb the application runs offscreen and the cases skip.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = GTEST_FLAG_GET(list_tests);
    // Balloons and the icon go through the X tray, not a session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!listing && trayDesktop().startServer())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    trayDesktop().stopServer();
    return result;
}
