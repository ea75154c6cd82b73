/*
 * Keeps at most one SecondaryWindow for each SecondaryKind, in slots indexed by kind, together
 * with two kept closing scripts and the last size given per kind. freshWindow reuses a slot's
 * window or makes and equips a new one; the open methods then place it, navigate it, set it
 * topmost or not, show it and emit windowOpened. When a window closes, its kept scripts run in the
 * windows SecondaryWindowRules names, and its slot and kept values are cleared. The surroundings
 * supply trust, equipping, the main window's geometry, the console address and the outside
 * actions.
 */
#include "console/view/SecondaryWindowSet.h"

#include "console/BridgeLog.h"
#include "console/view/SecondaryWindow.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QGuiApplication>
#include <QScreen>

namespace movari {

SecondaryWindowSet::SecondaryWindowSet(double dpi, SecondaryWindowSurroundings& surroundings, QObject* parent)
    : QObject(parent), m_dpi(dpi), m_around(surroundings) {}

// The windows have no Qt parent, so the set deletes those still open; closed ones have null
// guards, and deleting null does nothing.
SecondaryWindowSet::~SecondaryWindowSet() {
    for (QPointer<SecondaryWindow>& w : m_windows)
        delete w.data();
}

SecondaryWindow* SecondaryWindowSet::window(SecondaryKind kind) const {
    return m_windows[index(kind)].data();
}

SecondaryWindow& SecondaryWindowSet::freshWindow(SecondaryKind kind) {
    QPointer<SecondaryWindow>& slot = m_windows[index(kind)];
    // A minimised window is not reused: closing it runs windowClosing at once, which clears this
    // slot, so a new window is made just below.
    if (slot && slot->isMinimized())
        slot->close();
    if (!slot) {
        slot = new SecondaryWindow(
            kind, *this, [this](const QUrl& address) { return m_around.trusted(address); }, m_dpi);
        connect(slot.data(), &SecondaryWindow::closing, this, &SecondaryWindowSet::windowClosing);
        connect(slot.data(), &SecondaryWindow::resized, this, &SecondaryWindowSet::windowResized);
        m_around.equip(*slot);
    }
    return *slot;
}

bool SecondaryWindowSet::navigate(SecondaryWindow& window, const QString& address, const QUrl& openerAddress) {
    // An address relative to the opening page is taken as its page would take it.
    QUrl url(address.trimmed());
    if (url.isRelative() && openerAddress.isValid() && !openerAddress.isRelative())
        url = openerAddress.resolved(url);
    const QString scheme = url.scheme().toLower();
    // Web pages only: a page's text naming a file or a script is not loaded.
    if (!(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
          url == QUrl(QStringLiteral("about:blank")))) {
        // Only the first 200 characters of the refused address are logged.
        qCWarning(lcBridge).noquote() << "secondary window" << SecondaryWindowRules::pageName(window.kind())
                                      << "refused the address" << address.left(200);
        return false;
    }
    window.browser().navigate(url);
    return true;
}

void SecondaryWindowSet::openFromMain(SecondaryKind kind, const QString& caption, const WindowPlacement& place,
                                      const QString& address, const QString* closingScript) {
    SecondaryWindow& w = freshWindow(kind);
    w.setWindowTitle(caption);
    QSize& lastGiven = m_lastGiven[index(kind)];
    // The window is moved and sized only when the rules ask for it, from its visibility, its
    // normal state, the size last given and the new placement.
    if (SecondaryWindowRules::placesAgain(w.isVisible(), w.normalState(), lastGiven, place)) {
        const QRect main = m_around.mainWindowTwips();
        const std::optional<QRect> rect = SecondaryWindowRules::placement(place, main);
        // With no placement the window stays as freshWindow left it: made and equipped if it was
        // new, but neither navigated nor shown.
        if (!rect) {
            qCWarning(lcBridge).noquote()
                << "secondary window" << SecondaryWindowRules::pageName(kind)
                << "not opened: size or offset is not a number" << place.width << place.height << place.top;
            return;
        }
        w.setGeometryTwips(*rect);
        // Records the size given now, for the next placesAgain decision.
        lastGiven = rect->size();
    }
    // A refused address is only logged: the window is still shown.
    navigate(w, address, m_around.consoleAddress());
    // A null script, as for the Browser kind, leaves whatever script was already kept.
    if (closingScript)
        m_firstScript[index(kind)] = *closingScript;
    // Only the Browser kind opens without staying on top.
    w.setTopmost(kind != SecondaryKind::Browser);
    w.show();
    w.raise();
    w.activateWindow();
    Q_EMIT windowOpened(kind);
}

void SecondaryWindowSet::openBrowserWindow(const QString& caption, const WindowPlacement& place,
                                           const QString& address) {
    openFromMain(SecondaryKind::Browser, caption, place, address, nullptr);
}

void SecondaryWindowSet::openScriptedWindow(const QString& caption, const WindowPlacement& place,
                                            const QString& address, const QString& closingScript) {
    openFromMain(SecondaryKind::Scripted, caption, place, address, &closingScript);
}

void SecondaryWindowSet::openThirdScriptedWindow(const QString& caption, const WindowPlacement& place,
                                                 const QString& address, const QString& closingScript) {
    openFromMain(SecondaryKind::ThirdScripted, caption, place, address, &closingScript);
}

void SecondaryWindowSet::hideAll() {
    for (const QPointer<SecondaryWindow>& w : m_windows)
        if (w)
            w->hide();
}

void SecondaryWindowSet::showOnTop(const QString& address) {
    // Checked before freshWindow: a minimised window that is replaced counts as existing, so the
    // new one is not centred.
    const bool existed = window(SecondaryKind::Scripted) != nullptr;
    SecondaryWindow& w = freshWindow(SecondaryKind::Scripted);
    if (!existed) {
        // First shown: its design size, in the middle of the screen.
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen)
            w.move(screen->availableGeometry().center() - w.rect().center());
    }
    navigate(w, address, m_around.consoleAddress());
    w.setTopmost(true);
    w.show();
    w.raise();
    Q_EMIT windowOpened(SecondaryKind::Scripted);
}

void SecondaryWindowSet::runInWindow(SecondaryKind kind, const QString& script, bool onlyWhenVisible) {
    SecondaryWindow* w = window(kind);
    // A missing window, a hidden one when visibility is asked for, or an empty script does
    // nothing.
    if (!w || (onlyWhenVisible && !w->isVisible()) || script.isEmpty())
        return;
    w->browser().runScript(script);
}

void SecondaryWindowSet::runInConsole(const QString& script) {
    if (!script.isEmpty())
        m_around.runInConsole(script);
}

void SecondaryWindowSet::openFrom(SecondaryKind from, SecondaryKind target, const QString& caption,
                                  const WindowPlacement& place, const QString& address, const QString& closingScript) {
    SecondaryWindow* opener = window(from);
    // Nothing opens without an opener of the from kind or when the rules forbid that pair.
    if (!opener || !SecondaryWindowRules::mayOpen(from, target))
        return;
    const QRect openerRect = opener->geometryTwips();
    // The opener's place and address are read before the target is opened, since they place the
    // new window and resolve its address.
    const QUrl openerAddress = opener->browser().url();
    const std::optional<QRect> rect =
        SecondaryWindowRules::placement(place, openerRect, from == SecondaryKind::ThirdScripted);
    if (!rect) {
        qCWarning(lcBridge).noquote() << "secondary window" << SecondaryWindowRules::pageName(target)
                                      << "not opened: size or offset is not a number";
        return;
    }
    SecondaryWindow& w = freshWindow(target);
    w.setWindowTitle(caption);
    w.setGeometryTwips(*rect);
    navigate(w, address, openerAddress);
    // The rules choose which of the target's two kept scripts this one becomes.
    if (SecondaryWindowRules::keepsAsSecondScript(from, target))
        m_secondScript[index(target)] = closingScript;
    else
        m_firstScript[index(target)] = closingScript;
    w.setTopmost(SecondaryWindowRules::topmostWhenOpenedFrom(from, target));
    w.show();
    w.raise();
    Q_EMIT windowOpened(target);
}

void SecondaryWindowSet::confirmFromBrowserWindow(const QString& text, const QString& script) {
    m_around.confirmInBrowserWindow(text, script);
}

void SecondaryWindowSet::openOutside(const QString& address) {
    m_around.openOutside(address);
}

void SecondaryWindowSet::closeWindow(SecondaryKind kind) {
    if (SecondaryWindow* w = window(kind))
        w->close();
}

void SecondaryWindowSet::windowClosing(SecondaryKind kind) {
    // The kept scripts run in the other windows' pages, where those still exist.
    const QString first = m_firstScript[index(kind)];
    const QString second = m_secondScript[index(kind)];
    if (const auto target = SecondaryWindowRules::firstClosingTarget(kind))
        runInWindow(*target, first, false);
    if (const auto target = SecondaryWindowRules::secondClosingTarget(kind))
        runInWindow(*target, second, false);
    // The window goes (deleted once closed); what was kept for it goes with it.
    m_firstScript[index(kind)].clear();
    m_secondScript[index(kind)].clear();
    m_lastGiven[index(kind)] = QSize();
    // Only the guard is cleared; the window deletes itself once closed.
    m_windows[index(kind)].clear();
}

} // namespace movari
