/*
 * Records, in call order, the name of each tray command the code under test invokes, and then
 * hands the same name to an optional callback. Every override goes through note(), which appends
 * to calls before running also.
 */
#pragma once

#include "system/view/TrayMenu.h"

#include <QStringList>

#include <functional>

// Tray commands that note each entry's name ("alertMode3" for the modes);
// `also` runs after each note, for fixtures that act on a command.
class RecordingTrayCommands : public movari::TrayCommands {
public:
    // One entry per call, in order; repeated calls give repeated entries.
    QStringList calls;
    // Runs after the name is appended, so calls already holds it; when empty, nothing runs.
    std::function<void(const QString&)> also;

    void online() override { note("online"); }
    void away() override { note("away"); }
    void invisible() override { note("invisible"); }
    void onTop() override { note("onTop"); }
    void visitorAlert() override { note("visitorAlert"); }
    void edgeHide() override { note("edgeHide"); }
    void autoLogin() override { note("autoLogin"); }
    void autoStart() override { note("autoStart"); }
    void idleNone() override { note("idleNone"); }
    void idleInvisible() override { note("idleInvisible"); }
    void idleAway() override { note("idleAway"); }
    void lockAway() override { note("lockAway"); }
    void defaultSize() override { note("defaultSize"); }
    void fullScreen() override { note("fullScreen"); }
    void hotKey() override { note("hotKey"); }
    void sound() override { note("sound"); }
    void desktopNotifications() override { note("desktopNotifications"); }
    // The mode is appended in decimal: alertMode(3) notes alertMode3.
    void alertMode(int mode) override { note(QStringLiteral("alertMode%1").arg(mode)); }
    void openWindow() override { note("openWindow"); }
    void feedback() override { note("feedback"); }
    void signOut() override { note("signOut"); }
    void exit() override { note("exit"); }

private:
    void note(const QString& name) {
        calls << name;
        if (also)
            also(name);
    }
    // Overload for the string literals above, decoded as Latin-1.
    void note(const char* name) { note(QString::fromLatin1(name)); }
};
