/*
 * A top-level window holding one engine browser that fills it without margins. It starts at 800 ×
 * 600 and takes the page's title, or a fixed caption when the title is empty.
 */
#include "console/view/ClientBrowserWindow.h"

#include "platform/qt/WebEngineBrowser.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace movari {

ClientBrowserWindow::ClientBrowserWindow()
    : QWidget(nullptr), m_browser(std::make_unique<WebEngineBrowser>(this)) {
    setObjectName(QStringLiteral("clientBrowserWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("movari新窗口"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser->widget());
    resize(800, 600);
    connect(m_browser->view(), &QWebEngineView::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? QStringLiteral("movari新窗口") : title);
    });
    // Queued, so the window closes after the engine's windowClosing emission has returned rather
    // than inside it.
    connect(m_browser.get(), &Browser::windowClosing, this, &QWidget::close, Qt::QueuedConnection);
}

ClientBrowserWindow::~ClientBrowserWindow() {
    m_browser.reset();
}

} // namespace movari
