/*
 * Checks DisplayPlatform::choose against a table of environments, each built from nothing, and
 * compares the chosen platform string with the expected one. An empty expected string stands for
 * the cases where no platform is chosen. Every case, whatever it expects, must also come with a
 * reason.
 */
#include "platform/DisplayPlatform.h"

#include <gtest/gtest.h>

using namespace movari;

// The platform follows the session: X11 beside Wayland wherever an X server is there, unless told otherwise.
TEST(DisplayPlatform, FollowsTheSessionUnlessTold) {
    const struct {
        const char* name;
        QStringList environment;
        QByteArray expected;
    } cases[] = {
        {"Wayland with XWayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, "xcb;wayland"},
        {"Wayland alone", {"WAYLAND_DISPLAY=wayland-0"}, ""},
        {"X11 alone", {"DISPLAY=:0"}, ""},
        {"no display", {}, ""},
        {"forced Wayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "MOVARI_PLATFORM=wayland"}, "wayland"},
        {"forced X11, any case", {"WAYLAND_DISPLAY=wayland-0", "MOVARI_PLATFORM= XCB "}, "xcb"},
        {"unknown forced value", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "MOVARI_PLATFORM=gdi"}, "xcb;wayland"},
        {"Qt's variable wins",
         {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=offscreen", "MOVARI_PLATFORM=wayland"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
        // clear() empties the inherited environment, so only the case's own lines decide and the
        // test machine's DISPLAY or WAYLAND_DISPLAY cannot change the answer.
        env.clear();
        for (const QString& line : c.environment)
            env.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        const DisplayPlatform choice = DisplayPlatform::choose(env);
        EXPECT_EQ(choice.platform, c.expected);
        EXPECT_FALSE(choice.reason.isEmpty());
    }
}
