/*
 * Keeps the tray conversation panel's rows, one per trimmed name, and places, shows and hides the
 * panel beside the tray icon. addOrUpdate adds or updates rows, while click, dismiss, removeByName
 * and clear take them away. Each change ends in panelChanged, and losing the last row stops the
 * flash and hides the panel. While the panel is open, two timers watch the pointer. After the
 * pointer has been strictly inside, leaving hides the panel. If it never entered and moves beyond
 * MovedSlackPx from the open point, the panel also hides, and the tip reminder shows again.
 */
#include "alerts/ConversationPanel.h"

#include "alerts/AlertCenter.h"
#include "alerts/AlertsLog.h"
#include "alerts/PageText.h"
#include "core/TextEscape.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace movari {

namespace {

// Rows are matched by name, trimmed, without the address part.
QString nameKey(const QString& name) {
    // Only surrounding spaces are ignored, so "Ann" and " Ann " share a row, while letter case
    // still counts.
    return name.trimmed();
}

} // namespace

// The watch timers are wired here but started only by open.
ConversationPanel::ConversationPanel(TimerSource& timers, PanelSurroundings& surroundings)
    : m_out(surroundings), m_insideCheck(timers.createTimer(InsideCheckMs, false)),
      m_movedCheck(timers.createTimer(MovedCheckMs, false)) {
    m_insideCheck->onTimeout = [this] { checkInside(); };
    m_movedCheck->onTimeout = [this] { checkMoved(); };
}

// Texts -----------------------------------------------------------------------------------------------------------

QString ConversationPanel::countText(int count) {
    // 100 or more shows "99", 10 to 99 show as they are, and 9 or less get one leading space, for
    // example 7 gives " 7".
    if (count >= 100)
        return QStringLiteral("99");
    if (count <= 9)
        return QLatin1Char(' ') + QString::number(count);
    return QString::number(count);
}

QString ConversationPanel::nameLine(const ConversationRow& row) {
    // Visitors and followers show their address; an empty one leaves no brackets.
    if (row.source == 1 || row.source == 3)
        return QLatin1Char(' ') + pagetext::withPart(row.name, row.address);
    return QLatin1Char(' ') + row.name;
}

QString ConversationPanel::contentLine(const ConversationRow& row) {
    // Blank text gets NoTextLine only for sources 1 and 3; source 2 shows a single space.
    if (row.text.trimmed().isEmpty() && (row.source == 1 || row.source == 3))
        return NoTextLine;
    return QLatin1Char(' ') + row.text;
}

// Anything other than "1" or "3" after trimming, the empty text included, counts as source 2.
int ConversationPanel::sourceOf(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("1"))
        return 1;
    if (t == QLatin1String("3"))
        return 3;
    return 2;
}

QString ConversationPanel::openScript(const QString& id, int source) {
    // Sources 1 and 2 pass a numeric id bare, as a number the page compares
    // with ==. Only plain decimal numbers that a double holds exactly go bare:
    // a leading zero would read as octal, and longer ones would lose digits.
    // Every other id, and every id of source 3, is a string literal.
    static const QRegularExpression plainNumber(QStringLiteral("^(0|[1-9][0-9]{0,14})$"));
    // For example, id "123" with source 1 gives cmsg(123,1), while "0123" goes quoted.
    if (source != 3 && plainNumber.match(id).hasMatch())
        return QStringLiteral("cmsg(%1,%2)").arg(id).arg(source);
    return QStringLiteral("cmsg(%1,%2)").arg(jsStringLiteral(id)).arg(source);
}

int ConversationPanel::heightFor(int rows) {
    // Zero rows are as tall as one. For example, 3 rows give OneRowHeight + 2 × RowStep.
    return OneRowHeight + std::max(rows - 1, 0) * RowStep;
}

QRect ConversationPanel::placeAt(const QPoint& anchor, QSize size, const QRect& area) {
    // Beside the tray icon: above it when the icon is in the lower half of the
    // screen, below it otherwise; always inside the area.
    int left = anchor.x() - size.width() / 2;
    int top = anchor.y() > area.center().y() ? anchor.y() - 16 - size.height() : anchor.y() + 16;
    // QRect's right and bottom are inclusive, hence the +1. The max keeps the upper bound at or
    // above the lower one, so a panel larger than the area pins to its left or top edge.
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - size.width() - RightMargin));
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - size.height() - BottomMargin));
    return QRect(QPoint(left, top), size);
}

// Rows ------------------------------------------------------------------------------------------------------------

bool ConversationPanel::addOrUpdate(const ConversationNotice& notice) {
    const QString key = nameKey(notice.name);
    for (ConversationRow& row : m_rows) {
        if (nameKey(row.name) != key)
            continue;
        // The same conversation: new text and id, one more unread; the address stays.
        row.text = notice.text;
        row.id = notice.id;
        row.source = sourceOf(notice.source);
        ++row.count;
        notifyChanged();
        return true;
    }
    // The first row always goes in. After that, a row is refused, with the rows left unchanged,
    // when one more row plus BottomMargin would pass the height of the screen where the panel
    // opened, or the screen under the pointer while it is closed.
    if (!m_rows.empty()) {
        const QRect area = m_out.screenArea(m_open ? m_openedAt : m_out.pointer());
        if (heightFor(int(m_rows.size()) + 1) + BottomMargin > area.height()) {
            qCInfo(lcAlerts) << "conversation panel full: no row for a new conversation";
            return false;
        }
    }
    ConversationRow row;
    row.id = notice.id;
    row.name = notice.name.trimmed();
    row.address = notice.address;
    row.source = sourceOf(notice.source);
    row.text = notice.text;
    m_rows.push_back(row);
    // An open panel is re-placed from its first anchor, so it grows where it is.
    if (m_open) {
        m_place = placeAt(m_openedAt, QSize(Width, heightFor(int(m_rows.size()))), m_out.screenArea(m_openedAt));
        m_out.showPanelAt(m_place);
    }
    notifyChanged();
    return true;
}

void ConversationPanel::click(int index) {
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // The next removeByName is skipped, so a removal request after this click does not take
    // another row of the same name.
    m_ignoreNextRemoval = true;
    m_out.showMainWindow();
    // The row is copied before removeRow erases it, because its id and source build the open
    // script afterwards.
    const ConversationRow row = m_rows[std::size_t(index)];
    hide();
    m_out.stopTipBlink();
    runScript(AlertCenter::ClearSoundScript);
    removeRow(std::size_t(index));
    runScript(openScript(row.id, row.source));
}

void ConversationPanel::dismiss(int index) {
    if (index < 0 || index >= int(m_rows.size()))
        return;
    m_out.stopTipBlink();
    runScript(AlertCenter::ClearSoundScript);
    removeRow(std::size_t(index));
}

void ConversationPanel::removeByName(const QString& name) {
    if (m_ignoreNextRemoval) {
        m_ignoreNextRemoval = false;
        return;
    }
    const QString key = nameKey(name);
    // The search runs from the end, so only the last row with the name goes.
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        if (nameKey(m_rows[i].name) != key)
            continue;
        m_out.stopTipBlink();
        runScript(AlertCenter::ClearSoundScript);
        removeRow(i);
        return;
    }
}

void ConversationPanel::removeRow(std::size_t index) {
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(index));
    // lastRowGone notifies on its own, so returning here avoids a second panelChanged.
    if (m_rows.empty()) {
        lastRowGone();
        return;
    }
    if (m_open) {
        m_place = placeAt(m_openedAt, QSize(Width, heightFor(int(m_rows.size()))), m_out.screenArea(m_openedAt));
        m_out.showPanelAt(m_place);
    }
    notifyChanged();
}

void ConversationPanel::lastRowGone() {
    m_out.stopFlash();
    hide();
    notifyChanged();
}

void ConversationPanel::clear() {
    // Hiding first stops the pointer watch before the rows vanish.
    hide();
    m_rows.clear();
    notifyChanged();
}

void ConversationPanel::ignoreAll() {
    runScript(AlertCenter::ClearSoundScript);
    m_out.stopTipBlink();
    m_out.closeTip();
    m_out.stopFlash();
    clear();
}

// Showing and the pointer watch -----------------------------------------------------------------------------------

void ConversationPanel::open(const QPoint& at) {
    // Opening again while open, or with no rows, does nothing and keeps the first anchor.
    if (m_open || m_rows.empty())
        return;
    m_openedAt = at;
    const QRect area = m_out.screenArea(at);
    m_place = placeAt(at, QSize(Width, heightFor(int(m_rows.size()))), area);
    m_open = true;
    // The inside watch waits for the pointer to enter before leaving can hide the panel.
    m_pointerWasInside = false;
    m_out.showPanelAt(m_place);
    m_out.hideTipFaces();
    m_insideCheck->start();
    m_movedCheck->start();
}

void ConversationPanel::hide() {
    // The timers stop even when the panel is not open, so a stray watch cannot fire.
    m_insideCheck->stop();
    m_movedCheck->stop();
    m_pointerWasInside = false;
    if (!m_open)
        return;
    m_open = false;
    m_out.hidePanelView();
}

void ConversationPanel::checkInside() {
    const QPoint p = m_out.pointer();
    // Strictly inside: the border does not count.
    const bool inside =
        p.x() > m_place.left() && p.x() < m_place.right() && p.y() > m_place.top() && p.y() < m_place.bottom();
    if (inside) {
        m_pointerWasInside = true;
        // Once the pointer has entered, the moved watch stops, and from then on only leaving hides
        // the panel.
        m_movedCheck->stop();
    } else if (m_pointerWasInside) {
        hideAfterPointer();
    }
}

void ConversationPanel::hideAfterPointer() {
    hide();
    m_out.showTipReminder();
}

void ConversationPanel::checkMoved() {
    const QPoint p = m_out.pointer();
    // The pointer counts as moved beyond MovedSlackPx on either axis from the open point, not from
    // its last position.
    if (std::abs(p.x() - m_openedAt.x()) > MovedSlackPx || std::abs(p.y() - m_openedAt.y()) > MovedSlackPx)
        hideAfterPointer();
}

void ConversationPanel::runScript(const QString& script) {
    m_out.runScript(script);
}

void ConversationPanel::notifyChanged() {
    m_out.panelChanged();
}

} // namespace movari
