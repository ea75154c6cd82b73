#pragma once

#include "alerts/AlertOperations.h"
#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace movari {

// One conversation with unread messages.
struct ConversationRow {
    QString id;
    QString name;
    QString address;
    int source = 1; // 1 visitor, 3 WeChat follower, 2 any other
    QString text;
    int count = 1;
};

// What the conversation panel asks of the rest of the client: the page, the
// flash, the console window, the tip window, its widget, the pointer and screens.
class PanelSurroundings {
public:
    virtual ~PanelSurroundings() = default;

    virtual void runScript(const QString& script) = 0;
    // The flash stops and the tray shows the presence again.
    virtual void stopFlash() = 0;
    virtual void showMainWindow() = 0;
    // The tip window's blinking stops; closeTip closes it.
    virtual void stopTipBlink() = 0;
    virtual void closeTip() = 0;
    // While the panel is up the tip window's event and reminder faces step
    // aside; the reminder comes back when the pointer leaves the panel.
    virtual void hideTipFaces() = 0;
    virtual void showTipReminder() = 0;
    // The panel widget: shown at a rectangle, hidden, repainted after a change.
    virtual void showPanelAt(const QRect& place) = 0;
    virtual void hidePanelView() = 0;
    virtual void panelChanged() = 0;
    // Where the pointer is, and the screen's available area holding a point.
    virtual QPoint pointer() = 0;
    virtual QRect screenArea(const QPoint& at) = 0;
};

// The conversation alert panel: one row per conversation with unread
// messages, newest on top, shown at the tray icon while it flashes. A click
// opens the conversation in the console. This holds the rows, the rules for
// adding, counting and removing them, the panel's size and place, and the
// pointer watch that hides it; the widget only paints and reports clicks.
class ConversationPanel {
public:
    // Sizes in device-independent pixels.
    static constexpr int Width = 273;
    static constexpr int OneRowHeight = 113;
    static constexpr int RowStep = 47;
    // The panel's bottom edge keeps this far above the screen's bottom.
    static constexpr int BottomMargin = 35;
    static constexpr int RightMargin = 8;
    static constexpr int InsideCheckMs = 200;
    static constexpr int MovedCheckMs = 1000;
    static constexpr int MovedSlackPx = 10;

    static inline const QString NoTextLine = QStringLiteral(" 表情/图片/文件");
    static inline const QString IgnoreAllCaption = QStringLiteral("忽略全部");

    ConversationPanel(TimerSource& timers, PanelSurroundings& surroundings);

    // "xiaoxi_tishi" after cleaning: a new row, or the count of the same name's row goes up.
    // False when a new row would not fit on the screen.
    bool addOrUpdate(const ConversationNotice& notice);
    // A click on a row: the conversation opens in the console.
    void click(int row);
    // "fankui": the row of this name goes. The first request after a click is ignored.
    void removeByName(const QString& name);
    // "忽略" on one conversation: its row goes and the page's sound stops; nothing opens.
    void dismiss(int row);
    // Every row goes and the panel hides.
    void clear();
    // "忽略全部": the page's sound, the tip window and the flash stop; every row goes.
    void ignoreAll();

    // The pointer rests on the tray icon at this point: the panel opens there.
    void open(const QPoint& at);
    void hide();
    bool isOpen() const { return m_open; }
    QRect place() const { return m_place; }

    const std::vector<ConversationRow>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.empty(); }
    bool removalIgnoredOnce() const { return m_ignoreNextRemoval; }

    // Texts of a row as shown.
    static QString countText(int count);
    static QString nameLine(const ConversationRow& row);
    static QString contentLine(const ConversationRow& row);
    static int sourceOf(const QString& text);
    // The script that opens a conversation in the console.
    static QString openScript(const QString& id, int source);
    // The panel's height for a number of rows.
    static int heightFor(int rows);
    // The panel's place: its bottom right corner near the anchor, inside the area.
    static QRect placeAt(const QPoint& anchor, QSize size, const QRect& area);

private:
    void removeRow(std::size_t index);
    void lastRowGone();
    void checkInside();
    void checkMoved();
    void hideAfterPointer();
    void runScript(const QString& script);
    void notifyChanged();

    PanelSurroundings& m_out;
    std::vector<ConversationRow> m_rows;
    bool m_ignoreNextRemoval = false;
    bool m_open = false;
    bool m_pointerWasInside = false;
    QPoint m_openedAt;
    QRect m_place;
    std::unique_ptr<ManagedTimer> m_insideCheck;
    std::unique_ptr<ManagedTimer> m_movedCheck;
};

} // namespace movari
