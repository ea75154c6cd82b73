#pragma once

#include <QObject>
#include <QString>

#include <map>

namespace movari {

class ConversationPanel;
class DesktopNotifications;

// The conversation panel's rows as desktop notifications, for desktops where
// the panel cannot be placed at the tray (Wayland), or as the agent's choice
// beside it: one notification per conversation, replaced as its messages
// come in and gone with its row. "打开" opens that conversation in the
// console as a click on its row does; "忽略" takes the row away.
class ConversationNotifications final : public QObject {
    Q_OBJECT
public:
    ConversationNotifications(ConversationPanel& panel, DesktopNotifications& notifications, QObject* parent = nullptr);

    // Off: every notification shown goes.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // The rows changed: new and grown conversations are shown, those gone are closed.
    void sync();

private:
    void actionInvoked(const QString& key, const QString& action);
    int rowOf(const QString& id) const;

    // What a notification shows of its row, to tell whether it changed.
    struct Shown {
        QString nameLine;
        QString contentLine;
    };

    ConversationPanel& m_panel;
    DesktopNotifications& m_notifications;
    bool m_enabled = false;
    std::map<QString, Shown> m_shown; // by the row's id
};

} // namespace movari
