/*
 * Builds a top-level window holding one WebEngineBrowser, which gets this window's own
 * SecondaryClientObject and a trust policy. Lengths are given in twips and converted with the dpi
 * passed at construction. After each top-level page completes, a script takes away the body's
 * border, margin and scroll bars. On every resize the browser is laid over the area
 * SecondaryWindowRules gives and resized is emitted; the first close emits closing, and the window
 * is then deleted on close.
 */
#include "console/view/SecondaryWindow.h"

#include "core/DisplayScale.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QCloseEvent>

namespace movari {

namespace {

// Pages fill the window without a border, margin or scroll bars.
const QString PageFrameScript = QStringLiteral(
    "(function(){var b=document.body;if(b){b.style.border='0px';b.style.overflow='hidden';b.style.margin='0px';}})()");

} // namespace

SecondaryWindow::SecondaryWindow(SecondaryKind kind, SecondaryClientObject::Host& host,
                                 std::function<bool(const QUrl&)> trust, double dpi)
    : QWidget(nullptr), m_kind(kind), m_dpi(dpi),
      m_client(std::make_unique<SecondaryClientObject>(kind, host)),
      m_browser(std::make_unique<WebEngineBrowser>(this)) {
    setObjectName(SecondaryWindowRules::pageName(kind));
    // The window deletes itself once closed, so holders must keep it through a guard such as
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SecondaryWindowRules::designCaption(kind));
    const QSize design = SecondaryWindowRules::designSizeTwips(kind);
    // The design size is in twips and becomes pixels at this window's dpi.
    resize(px(design.width()), px(design.height()));
    m_browser->widget()->setObjectName(objectName() + QStringLiteral("Browser"));
    m_browser->setClientObject(m_client.get());
    m_browser->setTrustPolicy(std::move(trust));
    connect(m_browser.get(), &Browser::documentComplete, this, [this](const QUrl&, bool isTop) {
        if (isTop)
            m_browser->runScript(PageFrameScript);
    });
    // A page that closes its own window closes this one.
    connect(m_browser.get(), &Browser::windowClosing, this, &QWidget::close, Qt::QueuedConnection);
}

SecondaryWindow::~SecondaryWindow() {
    // The page may still hold the object through the channel: it goes first.
    m_browser->setClientObject(nullptr);
    // Destroys the browser here, after the page has lost the client object and before the members
    // go.
    m_browser.reset();
}

int SecondaryWindow::px(int t) const {
    return twipsToPixels(t, m_dpi);
}

int SecondaryWindow::twips(int p) const {
    return pixelsToTwips(p, m_dpi);
}

QRect SecondaryWindow::geometryTwips() const {
    const QRect g = geometry();
    return {twips(g.left()), twips(g.top()), twips(g.width()), twips(g.height())};
}

void SecondaryWindow::setGeometryTwips(const QRect& t) {
    // The minimum of 1 pixel keeps a zero or tiny size in twips from making an empty window.
    setGeometry(px(t.left()), px(t.top()), qMax(1, px(t.width())), qMax(1, px(t.height())));
}

bool SecondaryWindow::normalState() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void SecondaryWindow::setTopmost(bool on) {
    // No change returns early; otherwise changing the flag hides a shown window, so it is shown
    // again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();
}

void SecondaryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rules give the browser's area in twips from the window's size in twips; it is turned
    // back into pixels with a minimum of 1.
    const QSize area = SecondaryWindowRules::browserArea(m_kind, QSize(twips(width()), twips(height())));
    m_browser->widget()->setGeometry(0, 0, qMax(1, px(area.width())), qMax(1, px(area.height())));
    Q_EMIT resized(m_kind);
}

void SecondaryWindow::closeEvent(QCloseEvent* event) {
    // The flag makes closing go out only once, even if more close events arrive before the window
    // is deleted.
    if (!m_closing) {
        m_closing = true;
        Q_EMIT closing(m_kind);
    }
    event->accept();
}

} // namespace movari
