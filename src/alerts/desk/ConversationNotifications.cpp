/*
 * Mirrors the conversation panel's rows as desktop notifications, one per row and keyed by the
 * row's id. sync compares each row's name and content lines with what m_shown says its
 * notification last showed, shows only the rows that are new or changed, and closes those whose
 * rows are gone. A notification closed on the desktop is dropped from m_shown, so the next sync
 * shows it again. Actions come back with the row id, which is looked up as a row index for the
 * panel's click or dismiss, and then sync runs.
 */
#include "alerts/desk/ConversationNotifications.h"

#include "alerts/ConversationPanel.h"
#include "platform/dbus/DesktopNotifications.h"

#include <set>

namespace movari {

ConversationNotifications::ConversationNotifications(ConversationPanel& panel, DesktopNotifications& notifications,
                                                     QObject* parent)
    : QObject(parent), m_panel(panel), m_notifications(notifications) {
    connect(&m_notifications, &DesktopNotifications::actionInvoked, this, &ConversationNotifications::actionInvoked);
    // Dismissed on the desktop: the next message of that conversation shows again.
    connect(&m_notifications, &DesktopNotifications::closed, this,
            [this](const QString& key, uint) { m_shown.erase(key); });
}

void ConversationNotifications::setEnabled(bool on) {
    // Setting the same state again does nothing.
    if (m_enabled == on)
        return;
    m_enabled = on;
    if (on) {
        // m_shown is empty whenever this is off, so turning on shows every current row.
        sync();
        return;
    }
    // Turning off closes every notification and forgets it, so a later turn-on shows all rows
    // afresh.
    for (const auto& [key, shown] : m_shown)
        m_notifications.close(key);
    m_shown.clear();
}

void ConversationNotifications::sync() {
    if (!m_enabled)
        return;
    std::set<QString> present;
    for (const ConversationRow& row : m_panel.rows()) {
        present.insert(row.id);
        // The untrimmed lines are kept for comparison and trimmed only for display.
        const Shown now{ConversationPanel::nameLine(row), ConversationPanel::contentLine(row)};
        const auto it = m_shown.find(row.id);
        // An unchanged row is skipped, so its notification is not shown again. For example, a row
        // whose name and content match the stored pair makes no show call.
        if (it != m_shown.end() && it->second.nameLine == now.nameLine && it->second.contentLine == now.contentLine)
            continue;
        m_shown[row.id] = now;
        m_notifications.show(row.id, now.nameLine.trimmed(), now.contentLine.trimmed(),
                             {DesktopNotifications::OpenAction, DesktopNotifications::IgnoreAction});
    }
    // The second pass closes every notification whose id is no longer among the rows. erase
    // returns the next entry.
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        m_notifications.close(it->first);
        it = m_shown.erase(it);
    }
}

// Linear search. Returns -1 when the key's row has left the panel since its notification was
// shown.
int ConversationNotifications::rowOf(const QString& id) const {
    const auto& rows = m_panel.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return int(i);
    return -1;
}

void ConversationNotifications::actionInvoked(const QString& key, const QString& action) {
    const int row = rowOf(key);
    if (row < 0)
        return;
    if (action == DesktopNotifications::OpenAction.id)
        m_panel.click(row);
    else if (action == DesktopNotifications::IgnoreAction.id)
        m_panel.dismiss(row);
    // Runs whatever the action was, so a row the panel took away has its notification closed here.
    sync();
}

} // namespace movari
