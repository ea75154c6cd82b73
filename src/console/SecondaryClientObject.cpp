/*
 * Turns each operation a page in a secondary window can call into one call on the Host, after
 * checking that this object's own window offers that operation. Arguments arrive as QVariants and
 * become text through the console object's conversion. The three opening operations differ only in
 * the kind of window they open, and they share one check in open(). An operation the window does
 * not offer returns without reaching the host.
 */
#include "console/SecondaryClientObject.h"

#include "console/ConsoleClientObject.h"

#include <QEvent>

namespace movari {

namespace {

// Uses ConsoleClientObject's conversion, so the same page value gives the same text in both
// objects.
QString text(const QVariant& value) {
    return ConsoleClientObject::argText(value);
}

} // namespace

SecondaryClientObject::SecondaryClientObject(SecondaryKind kind, Host& host, QObject* parent)
    : QObject(parent), m_kind(kind), m_host(host) {}

// Swallowing DeferredDelete means a deleteLater on this object never deletes it. Every other event
// takes QObject's usual path.
bool SecondaryClientObject::event(QEvent* event) {
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

// Runs the script in this object's own window. Passing false lets it run even while that window is
// hidden, whereas QtFrmJs passes true.
void SecondaryClientObject::WbFrmJs(const QVariant& JxFun) {
    m_host.runInWindow(m_kind, text(JxFun), false);
}

void SecondaryClientObject::TopWbFrm(const QVariant& JxFun) {
    m_host.runInConsole(text(JxFun));
}

// The target is named by its page name, compared case-sensitively. Any other text matches no kind,
// so nothing runs, and a matched window runs the script only when it is visible.
void SecondaryClientObject::QtFrmJs(const QVariant& JxWb, const QVariant& JxFun) {
    if (const std::optional<SecondaryKind> target = SecondaryWindowRules::kindForPageName(text(JxWb)))
        m_host.runInWindow(*target, text(JxFun), true);
}

void SecondaryClientObject::open(SecondaryKind target, const QVariant& caption, const QVariant& top,
                                 const QVariant& width, const QVariant& height, const QVariant& address,
                                 const QVariant& script) {
    // mayOpen is from != target, so a page cannot open the window it is shown in. The placement
    // texts go to the host unconverted.
    if (!SecondaryWindowRules::mayOpen(m_kind, target))
        return;
    m_host.openFrom(m_kind, target, text(caption), WindowPlacement{text(top), text(width), text(height)},
                    text(address), text(script));
}

void SecondaryClientObject::ShowWbFrm(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                                      const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js) {
    open(SecondaryKind::Browser, WF_bt, WF_t, WF_w, WF_h, WF_url, WF_js);
}

void SecondaryClientObject::Showwebdiaoyong(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                                            const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js) {
    open(SecondaryKind::Scripted, WF_bt, WF_t, WF_w, WF_h, WF_url, WF_js);
}

void SecondaryClientObject::Showwebdiaoyong3(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                                             const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js) {
    open(SecondaryKind::ThirdScripted, WF_bt, WF_t, WF_w, WF_h, WF_url, WF_js);
}

void SecondaryClientObject::TopConfrim(const QVariant& ts, const QVariant& JFun) {
    // Only the browser window has the confirmation pop-up; in the page-invoked windows the call
    // does nothing.
    if (m_kind == SecondaryKind::Browser)
        m_host.confirmFromBrowserWindow(text(ts), text(JFun));
}

void SecondaryClientObject::WbFrmConfrim(const QVariant& ts, const QVariant& JFun) {
    // Same behaviour as TopConfrim, including the check that this is the browser window.
    TopConfrim(ts, JFun);
}

void SecondaryClientObject::openmorenliulanqi(const QVariant& openurl) {
    // Both this name and openieliulanqi open the address outside the client, and only from the
    // browser window.
    if (m_kind == SecondaryKind::Browser)
        m_host.openOutside(text(openurl));
}

void SecondaryClientObject::openieliulanqi(const QVariant& openurl) {
    if (m_kind == SecondaryKind::Browser)
        m_host.openOutside(text(openurl));
}

void SecondaryClientObject::closeX() {
    // Only the first page-invoked window can close itself this way; the browser window and the
    // third window ignore the call.
    if (m_kind == SecondaryKind::Scripted)
        m_host.closeWindow(m_kind);
}

} // namespace movari
