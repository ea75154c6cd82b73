#pragma once

#include "console/ConsoleRecovery.h"

#include <QObject>

namespace movari {

class ConsoleSession;
class ConsoleUnavailablePanel;
class Presence;
class ScriptBridge;
class SignIn;
class TrayIconModel;
class WebEngineBrowser;

// The console page survives its renderer: when the renderer ends, the page is
// loaded again (a ready console without the sign-in's console-ready step, one
// still loading simply opened again) and the tray says so in a balloon. After
// too many ends in a short time it gives up: a panel in the console window and
// the tray say so, and the panel's button starts again.
class ConsoleRecoveryDesk final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        WebEngineBrowser& console;
        ScriptBridge& bridge;
        ConsoleSession& session;
        SignIn& signIn;
        Presence& presence;
        TrayIconModel& tray;
    };
    explicit ConsoleRecoveryDesk(Parts parts, QObject* parent = nullptr);

    // The rule that decides between another reload and giving up.
    ConsoleRecovery& rule() { return m_rule; }

private:
    void rendererEnded(const QString& reason);
    void reloadAsked();
    void reload();
    void balloon(const QString& text);

    Parts m_parts;
    ConsoleRecovery m_rule;
    ConsoleUnavailablePanel* m_unavailablePanel; // owned by the console browser's parent widget
};

} // namespace movari
