#pragma once

#include <QString>
#include <QtGlobal>

namespace movari {

// A row of the conversation panel as the page sends it ("xiaoxi_tishi").
struct ConversationNotice {
    QString id;
    QString name;
    QString address;
    QString source;
    QString text;
    QString current;
};

// A visitor-entered balloon as the page sends it ("showqipao").
struct VisitorBalloon {
    QString presence;
    QString visitorCount;
    QString visitorAddress;
    QString pageAddress;
};

// Alerts and notices asked for by the console page: alert mode and sound,
// bringing the window forward, tip window, tray flashing, conversation panel,
// balloons, pop-ups and notice windows.
class AlertOperations {
public:
    virtual ~AlertOperations() = default;
    // "tishi": alert mode 1 pop-up, 2 tip, 3 flash, 4 tip and flash.
    virtual void setAlertMode(int mode) = 0;
    // "openmusic1": sound on exactly when 1.
    virtual void setSound(int on) = 0;
    // "showform1", "showform2" (also counts the tip window's reminder), "Zhendong1".
    virtual void popUp() = 0;
    virtual void popUpWithReminder() = 0;
    virtual void shake() = 0;
    // "showtishi1": the tip window, kind 1 or 2.
    virtual void showTip(int kind, const QString& text) = 0;
    // "shanshuo": start or stop tray flashing for an event kind 0 to 3.
    virtual void flashTray(int kind, const QString& stacked) = 0;
    virtual void showConversation(const ConversationNotice& notice) = 0;
    virtual void showVisitorBalloon(const VisitorBalloon& balloon) = 0;
    // "qing_kong": stop flashing, close the tip window, clear the page's sound.
    virtual void clearAlerts() = 0;
    // "fankui": remove the conversation-panel row of this id.
    virtual void removeConversation(const QString& id, const QString& source) = 0;
    // "chongfu": close the tip window; "chongfu2": the notice window and the tip window.
    virtual void closeTip() = 0;
    virtual void closeNoticeAndTip() = 0;
    // "querenkuang": on OK the script runs in the console.
    virtual void confirm(const QString& text, const QString& scriptOnOk) = 0;
    // "tanchuk": a modal message.
    virtual void showMessage(const QString& text) = 0;
    // "tuisong": the notice window on a notice.
    virtual void openNotice(const QString& id, const QString& kind) = 0;
};

} // namespace movari
