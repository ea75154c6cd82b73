#pragma once

// What a browser's pages ask of the client beyond the page contract: the
// script dialogs, certificate errors, new windows and printing. A browser
// without hooks leaves them to the engine's defaults.

#include <QString>
#include <QUrl>

class QWebEngineCertificateError;

namespace movari {

class WebEngineBrowser;

class PageHooks {
public:
    virtual ~PageHooks() = default;

    // window.alert, confirm and prompt: called while the page waits.
    virtual void alert(WebEngineBrowser& browser, const QUrl& origin, const QString& text) = 0;
    virtual bool confirm(WebEngineBrowser& browser, const QUrl& origin, const QString& text) = 0;
    virtual bool prompt(WebEngineBrowser& browser, const QUrl& origin, const QString& text, const QString& value,
                        QString* result) = 0;
    // A certificate the engine does not accept; the hook defers, accepts or rejects it.
    virtual void certificateError(WebEngineBrowser& browser, QWebEngineCertificateError& error) = 0;
    // window.open or a link to a new window; userInitiated: the agent clicked or typed for it.
    virtual void newWindow(WebEngineBrowser& browser, const QUrl& url, bool userInitiated) = 0;
    // window.print() or Ctrl+P.
    virtual void print(WebEngineBrowser& browser) = 0;
    // A new document starts loading in the top frame.
    virtual void documentStarted(WebEngineBrowser& browser) = 0;
};

} // namespace movari
