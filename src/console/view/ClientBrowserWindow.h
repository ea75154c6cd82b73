#pragma once

#include <QWidget>

#include <memory>

namespace movari {

class WebEngineBrowser;

// A browser window of the client for a page the console's own site opens in a
// new window (window.open, a link to a new window). Its caption follows the
// page's title; it closes when the page closes it and is deleted then.
class ClientBrowserWindow final : public QWidget {
    Q_OBJECT
public:
    ClientBrowserWindow();
    ~ClientBrowserWindow() override;

    WebEngineBrowser& browser() { return *m_browser; }

private:
    std::unique_ptr<WebEngineBrowser> m_browser;
};

} // namespace movari
