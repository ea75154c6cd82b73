/*
 * Applies the console page's alert requests to the client's surroundings: alert mode and sound
 * checks, tray flashing, visitor balloons, the tip window's counter, conversation rows and
 * pop-ups. Tray flashing runs on two phase timers. Each tick stops the timer that fired and starts
 * the other, so the two frames alternate every FlashTickMs. The flags m_flashRequested,
 * m_trayRefresh, m_balloonAsked and m_balloonUp are shared between flashing, balloons and
 * stopFlash. A balloon asked for while no flash runs keeps the next stopFlash from restarting the
 * presence refresh. Texts from the page pass through pagetext before they reach the surroundings.
 */
#include "alerts/AlertCenter.h"

#include "alerts/AlertsLog.h"
#include "alerts/PageText.h"

namespace movari {

namespace {

// Tip texts that come with a picture on the tip window's first face.
bool isNewMessageTip(const QString& text) {
    // Only these exact texts match. Added spaces or other wording give no new-message picture.
    return text == QStringLiteral("当前用户有新消息！") || text == QStringLiteral("用户有新消息！") ||
           text == QStringLiteral("有1条新消息！");
}

} // namespace

// The constructor only wires the two phase timers, so nothing flashes until startFlash starts the
// first one.
AlertCenter::AlertCenter(TimerSource& timers, AlertSurroundings& surroundings)
    : m_timers(timers), m_out(surroundings), m_firstPhase(timers.createTimer(FlashTickMs, false)),
      m_secondPhase(timers.createTimer(FlashTickMs, false)) {
    // Each phase's timeout draws its own frame and then hands over to the other phase.
    m_firstPhase->onTimeout = [this] { flashTick(true); };
    m_secondPhase->onTimeout = [this] { flashTick(false); };
}

// Mode and sound --------------------------------------------------------------------------------------------------

void AlertCenter::setAlertMode(int mode) {
    // Modes outside 1 to 4 are ignored, so the tray check keeps its previous mode. This
    // page-driven path sends no script back to the page.
    if (mode >= 1 && mode <= 4)
        m_out.checkAlertMode(mode);
}

void AlertCenter::setSound(int on) {
    // Only 1 turns the sound check on; 0, 2 or any other value turns it off.
    m_out.checkSound(on == 1);
}

void AlertCenter::chooseAlertMode(int mode) {
    if (mode < 1 || mode > 4)
        return;
    // Before the console is ready, neither the check nor the page changes; the agent gets the
    // timed warning instead.
    if (!m_out.consoleReady()) {
        warnNotReady();
        return;
    }
    m_out.checkAlertMode(mode);
    // The menu choice is also passed to the page, so the page's own setting follows the tray.
    runScript(QStringLiteral("cmessage(%1)").arg(mode));
}

void AlertCenter::toggleSound() {
    if (!m_out.consoleReady()) {
        warnNotReady();
        return;
    }
    // The new state is the opposite of the current tray check. The script gets 1 when sound turns
    // on and 0 when it turns off.
    const bool on = !m_out.soundOn();
    m_out.checkSound(on);
    runScript(on ? QStringLiteral("client_quiet(1)") : QStringLiteral("client_quiet(0)"));
}

void AlertCenter::warnNotReady() {
    qCInfo(lcAlerts) << "menu change refused before the console is ready";
    m_out.showTimedWarning(WarningTitle, WarningText, WarningMs);
}

void AlertCenter::runScript(const QString& script) {
    m_out.runScript(script);
}

// Flash -----------------------------------------------------------------------------------------------------------

void AlertCenter::flashTray(int kind, const QString& stacked) {
    // Kinds 1 to 3 clear the request mark, so a new event can restart a running flash. Any other
    // kind is dropped while a flash is requested.
    if (kind >= 1 && kind <= 3)
        m_flashRequested = false;
    if (m_flashRequested)
        return;
    // While only the reminder's 6 s timer runs, the counter rises unless stacked reads as a
    // nonzero number or mode 4 is on. A text that is not a number reads as 0. For example, stacked
    // " 0 " in mode 3 takes the count from 1 to 2. The count is shown either way.
    if (m_out.tipReminderSixSecondsUp()) {
        const bool tipAndFlash = m_out.alertMode() == 4;
        if (stacked.trimmed().toInt() == 0 && !tipAndFlash)
            ++m_tipCount;
        m_out.showTipCount(m_tipCount);
    }
    switch (kind) {
    case 1:
        startFlash(AlertFlashKind::Message);
        break;
    case 2:
        startFlash(AlertFlashKind::Call);
        break;
    case 3:
        startFlash(AlertFlashKind::WeChat);
        break;
    default:
        // A running flash goes on; only the pending marks clear.
        m_flashPending = false;
        m_unread = false;
        break;
    }
}

// The cycle restarts from the first phase, and the second is stopped so that only one timer runs.
// m_trayRefresh stays false until stopFlash, a pop-up or clearing restores it.
void AlertCenter::startFlash(AlertFlashKind kind) {
    m_unread = true;
    m_trayRefresh = false;
    m_kind = kind;
    m_secondPhase->stop();
    m_firstPhase->start(FlashTickMs);
    m_secondPhase->setInterval(FlashTickMs);
    m_flashPending = true;
    m_flashRequested = true;
    qCDebug(lcAlerts) << "flash started, kind" << int(kind);
}

void AlertCenter::flashTick(bool firstPhase) {
    // While the network is down the timer keeps firing without handing over.
    if (networkDown())
        return;
    // With no kind set, the tick returns before handing over, so the cycle ends.
    if (!m_kind)
        return;
    // While quitting, no frame or taskbar flash is drawn, but the phases still hand over.
    const bool quitting = m_out.quitting();
    if (!quitting) {
        m_out.showFlashFrame(*m_kind, firstPhase);
        m_out.flashTaskbarButton();
    }
    if (firstPhase) {
        m_firstPhase->stop();
        m_secondPhase->start();
    } else {
        m_secondPhase->stop();
        m_firstPhase->start();
    }
}

void AlertCenter::stopFlash() {
    // The window rules call back here when they reset the browser; run once.
    if (m_stopping)
        return;
    m_stopping = true;
    m_firstPhase->stop();
    m_secondPhase->stop();
    m_flashRequested = false;
    m_out.resetConsoleOffset();
    // A balloon asked for since the last stop keeps the presence refresh off this once. The mark
    // clears either way.
    if (!networkDown() && !m_balloonAsked)
        restartTrayRefresh();
    m_balloonAsked = false;
    m_stopping = false;
}

void AlertCenter::restartTrayRefresh() {
    // The presence icon is shown only on the change from off to on, so repeated calls do not
    // redraw it.
    const bool wasOff = !m_trayRefresh;
    m_trayRefresh = true;
    if (wasOff)
        m_out.showPresenceIcon();
}

// Balloon, tip, conversation --------------------------------------------------------------------------------------

QString AlertCenter::visitorBalloonText(const VisitorBalloon& balloon) {
    // Each part is cleaned before joining: the visitor's address and count go on the first line,
    // and the page address goes after CRLF.
    return QStringLiteral("来自 ") + pagetext::clean(balloon.visitorAddress) + QStringLiteral(" 的访客 ") +
           pagetext::clean(balloon.visitorCount) + QStringLiteral(" 进入网站!") + QStringLiteral("\r\n") +
           pagetext::clean(balloon.pageAddress);
}

void AlertCenter::showVisitorBalloon(const VisitorBalloon& balloon) {
    // The presence is stored even when no balloon shows.
    m_presence = balloon.presence;
    if (flashing())
        return; // no balloon while the tray flashes
    // The mark is set whenever no flash runs, even if a balloon is already up; the next stopFlash
    // reads and clears it.
    m_balloonAsked = true;
    if (m_balloonUp)
        return;
    m_trayRefresh = false;
    // A balloon shows only for presence "0", "1" or "2" while the visitor reminder is ticked.
    const bool knownPresence = balloon.presence == QLatin1String("1") || balloon.presence == QLatin1String("0") ||
                               balloon.presence == QLatin1String("2");
    if (m_out.visitorReminderOn() && knownPresence) {
        m_out.showBalloon(BalloonTitle, visitorBalloonText(balloon), BalloonMs);
        m_balloonUp = true;
    }
}

TipPicture AlertCenter::tipPicture(const QString& text) {
    // "微信" anywhere after the first character makes it a WeChat tip.
    if (text.indexOf(QStringLiteral("微信")) >= 1)
        return TipPicture::WeChat;
    if (isNewMessageTip(text))
        return TipPicture::NewMessage;
    if (text == QStringLiteral("有1个访客上线！"))
        return TipPicture::Visitor;
    if (text == QStringLiteral("有1个新电话！"))
        return TipPicture::Call;
    return TipPicture::None;
}

void AlertCenter::countTipReminder() {
    ++m_tipCount;
    m_out.showTipCount(m_tipCount);
}

// While the reminder face is up, a new tip only raises the count. Otherwise the old tip closes
// before the new one opens, and only kind 1 gets a picture.
void AlertCenter::showTip(int kind, const QString& pageText) {
    const QString text = pagetext::clean(pageText);
    if (m_out.tipReminderUp()) {
        countTipReminder();
        return;
    }
    m_out.closeTip();
    m_out.openTip(kind, kind == 1 ? tipPicture(text) : TipPicture::None, text);
}

QString AlertCenter::cleanMessageText(const QString& html) {
    return pagetext::shortened(html, PanelTextChars);
}

void AlertCenter::showConversation(const ConversationNotice& notice) {
    // current "1" marks the conversation that is already open.
    if (notice.current.trimmed() == QLatin1String("1")) {
        // The open conversation gets a row only in the flash modes.
        const int mode = m_out.alertMode();
        if (mode == 1 || mode == 2)
            return;
    }
    ConversationNotice cleaned = notice;
    cleaned.name = pagetext::clean(notice.name);
    cleaned.address = pagetext::clean(notice.address);
    cleaned.text = cleanMessageText(notice.text);
    // The cleaned text is kept for lastPanelText and reported before the row is added.
    m_lastPanelText = cleaned.text;
    m_out.panelTextChanged(cleaned.text);
    m_out.conversationRow(cleaned);
}

void AlertCenter::removeConversation(const QString& id, const QString& source) {
    m_out.removeConversationRow(pagetext::clean(id), source);
}

// Pop-ups, shake, clear -------------------------------------------------------------------------------------------

PopUpAction AlertCenter::popUpAction(const PopUpWindowState& s) {
    // A maximised window in the background, or one that was maximised before hiding, shows
    // maximised. Other background, minimised or hidden windows come to the front. A foreground
    // window is left alone.
    if ((!s.foreground && s.maximised) || s.maximisedBeforeHidden)
        return PopUpAction::ShowMaximised;
    if (!s.foreground || s.minimised || s.hidden)
        return PopUpAction::BringToFront;
    return PopUpAction::Nothing;
}

void AlertCenter::popUpWindow(bool startRefresh, bool countReminder) {
    if (startRefresh && !networkDown())
        restartTrayRefresh();
    if (countReminder && m_out.tipReminderSixSecondsUp())
        countTipReminder();
    const PopUpWindowState state = m_out.windowState();
    m_out.popUpWindow(popUpAction(state));
}

// A pop-up restarts the presence refresh; popUpWithReminder counts the tip reminder instead.
void AlertCenter::popUp() {
    popUpWindow(true, false);
}

void AlertCenter::popUpWithReminder() {
    popUpWindow(false, true);
}

void AlertCenter::shake() {
    // Queued window events run first, so the pop-up reads the window state as it is now.
    m_out.processPendingEvents();
    popUp();
    m_out.shakeWindow();
}

void AlertCenter::clearAlerts() {
    m_out.processPendingEvents();
    // A running flash gets its presence refresh back first, whatever balloon mark stopFlash then
    // sees.
    if (flashing())
        restartTrayRefresh();
    stopFlash();
    if (!networkDown())
        m_out.showPresenceIcon();
    m_out.closeTip();
    // Counting starts again at 1, as in resetTipCount.
    m_tipCount = 1;
    m_out.slideInIfEdgeHidden();
    runScript(ClearSoundScript);
}

void AlertCenter::closeTip() {
    m_out.closeTip();
}

void AlertCenter::closeNoticeAndTip() {
    m_out.closeNoticeAndTip();
}

void AlertCenter::confirm(const QString& text, const QString& scriptOnOk) {
    m_out.confirmInConsole(pagetext::clean(text), scriptOnOk);
}

void AlertCenter::showMessage(const QString& text) {
    m_out.showMessage(pagetext::clean(text));
}

void AlertCenter::openNotice(const QString& id, const QString& kind) {
    m_out.openNotice(id, kind);
}

} // namespace movari
