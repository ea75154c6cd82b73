/*
 * Keeps the tray's picture and tooltip and decides what they show next. Static helpers map
 * presence codes, flash phases and balloons to pictures and texts. setIcon is the single writer of
 * the picture and tooltip; it cuts the tooltip and emits changed() only on a real difference.
 * showPresence, showBalloon, showFlash and endBalloon read the shared quitting, exit and network
 * flags before they act. showBalloon sets the balloon mark and endBalloon clears it, which lets
 * others hold the presence back meanwhile.
 */
#include "TrayIconModel.h"

#include "core/Gbk.h"
#include "core/Startup.h"

namespace movari {

namespace {
// Separates the three lines of the presence tooltip.
const QString CrLf = QStringLiteral("\r\n");
}

TrayIconModel::TrayIconModel(const SharedState& state, const ConsoleReadiness& console, QObject* parent)
    : QObject(parent), m_state(state), m_console(console) {}

void TrayIconModel::noteConsoleReady() {
    // The last seen value starts false, so the first call with a ready console emits true once;
    // later calls emit only on a flip.
    const bool ready = consoleReady();
    if (ready == m_consoleReadySeen)
        return;
    m_consoleReadySeen = ready;
    Q_EMIT consoleReadyChanged(ready);
}

std::optional<TrayPicture> TrayIconModel::presencePicture(const QString& code) {
    if (code == QLatin1String("1"))
        return TrayPicture::Online;
    if (code == QLatin1String("2"))
        return TrayPicture::Away;
    if (code == QLatin1String("0"))
        return TrayPicture::Invisible;
    return std::nullopt;
}

TrayPicture TrayIconModel::balloonPicture(bool networkFailed, const QString& presence) {
    if (networkFailed)
        return TrayPicture::NetworkFailure;
    // A balloon shown with an unknown presence code still gets a picture: Online.
    return presencePicture(presence).value_or(TrayPicture::Online);
}

TrayFrame TrayIconModel::flashFrame(FlashKind kind, bool firstPhase) {
    switch (kind) {
    case FlashKind::Message:
        // A message flash alternates between the online picture and a blank one, and neither frame
        // has a tooltip.
        return firstPhase ? TrayFrame{TrayPicture::Online, {}} : TrayFrame{TrayPicture::Blank, {}};
    case FlashKind::Call:
        return firstPhase ? TrayFrame{TrayPicture::Call, CallTip} : TrayFrame{TrayPicture::Online, {}};
    case FlashKind::WeChat:
        return firstPhase ? TrayFrame{TrayPicture::WeChat, WeChatTip} : TrayFrame{TrayPicture::Online, WeChatTip};
    }
    // Any value outside the three kinds gets the default frame: Online with no tooltip.
    return {};
}

QString TrayIconModel::presenceToolTip(const QString& code, const QString& name, const QString& account,
                                       const QString& stats) {
    QString word;
    if (code == QLatin1String("1"))
        word = QStringLiteral(" 在线");
    else if (code == QLatin1String("2"))
        word = QStringLiteral(" 离开");
    else if (code == QLatin1String("0"))
        word = QStringLiteral(" 隐身");
    else
        return {};
    // For example, code "2", name "A", account "100" and stats "S" give "MOVARI A 离开", "账号:100"
    // and "S" on three CRLF-separated lines.
    return Title + QLatin1Char(' ') + name + word + CrLf + QStringLiteral("账号:") + account + CrLf + stats;
}

QString TrayIconModel::cutToBytes(const QString& text, int maxBytes) {
    const std::vector<std::int16_t> codes = gbkCodes(text);
    int bytes = 0;
    qsizetype units = 0;
    while (units < text.size()) {
        // A surrogate pair is one character; the narrow code page writes it as one "?".
        const bool pair =
            text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        // A code from gbkCodes within 0 to 255 counts one byte, and any other code counts two. For
        // example, "ab在" with maxBytes 3 takes a (1) and b (2), then stops at 在 because 2 + 2 > 3,
        // giving "ab".
        const int width = pair ? 1 : (codes[units] >= 0 && codes[units] <= 255 ? 1 : 2);
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        units += pair ? 2 : 1;
    }
    // Units advance by whole pairs, so the cut never splits a surrogate pair.
    return text.left(units);
}

TrayBalloon TrayIconModel::startupBalloon() {
    return {Title, QString(), BalloonIcon::None, 5000};
}

TrayBalloon TrayIconModel::hideToTrayBalloon() {
    return {Startup::HideBalloonTitle, Startup::HideBalloonText, BalloonIcon::Information, Startup::HideBalloonMs};
}

void TrayIconModel::setAgent(const QString& name, const QString& account) {
    m_name = name;
    m_account = account;
}

void TrayIconModel::setIcon(TrayPicture picture, const QString& toolTip) {
    // The tooltip is cut before it is compared, so setting the same over-long text again matches
    // the stored cut text and emits nothing.
    const QString tip = cutToBytes(toolTip, ToolTipBytes);
    if (picture == m_picture && tip == m_toolTip)
        return;
    m_picture = picture;
    m_toolTip = tip;
    Q_EMIT changed();
}

void TrayIconModel::setConsoleUnavailable(bool unavailable) {
    if (m_consoleUnavailable == unavailable)
        return;
    m_consoleUnavailable = unavailable;
    // The presence is shown again at once, so the tooltip switches between ConsoleUnavailableTip
    // and the presence text without waiting for a refresh.
    showPresence();
}

void TrayIconModel::showPresence() {
    const std::optional<TrayPicture> picture = presencePicture(m_presence);
    // An unknown code leaves both the picture and the tooltip as they are.
    if (!picture)
        return;
    if (m_consoleUnavailable)
        setIcon(*picture, ConsoleUnavailableTip);
    else if (m_console.isConsoleReady())
        setIcon(*picture, presenceToolTip(m_presence, m_name, m_account, m_stats));
    else
        setIcon(*picture, Title + QLatin1Char(' '));
}

bool TrayIconModel::showBalloon(const TrayBalloon& balloon) {
    // A balloon without text shows nothing and never ends: it must not count
    // as up, or the presence picture would be held back for the rest of the run.
    if (!balloon.text.isEmpty())
        m_balloonUp = true;
    // After an exit request the balloon mark may still have been set just above, but the icon is
    // left untouched.
    if (m_state.exitRequested)
        return false;
    // The title becomes the tooltip here and is cut by setIcon to 127 bytes; the balloon's own
    // copy is cut separately to 63 bytes.
    setIcon(balloonPicture(networkFailed(), m_presence), balloon.title);
    if (!balloon.text.isEmpty()) {
        Q_EMIT balloonRequested({cutToBytes(balloon.title, BalloonTitleBytes),
                                 cutToBytes(balloon.text, BalloonTextBytes), balloon.icon, balloon.timeoutMs});
    }
    return true;
}

bool TrayIconModel::showFlash(FlashKind kind, bool firstPhase) {
    if (networkFailed() || m_state.quitting)
        return false;
    const TrayFrame frame = flashFrame(kind, firstPhase);
    setIcon(frame.picture, frame.toolTip);
    return true;
}

void TrayIconModel::endBalloon(BalloonEnd end) {
    m_balloonUp = false;
    // The tooltip tells a timed-out balloon (network failure) apart from a clicked one (dropped
    // off).
    if (networkFailed() && !m_state.quitting)
        setIcon(TrayPicture::NetworkFailure, end == BalloonEnd::TimedOut ? NetworkFailureTip : DroppedOffTip);
    // The signal is emitted even while quitting, so listeners can clear their own balloon marks.
    Q_EMIT balloonEnded(end);
}

} // namespace movari
