#pragma once

#include "Page.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace movari {

// One embedded browser of the client (sign-in pages, the console, secondary
// windows). All browsers share one profile, so they share cookies.
class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    virtual void navigate(const QUrl& url) = 0;
    // Loads the address in a new page with a renderer process of its own; the
    // old page and whatever its renderer gathered over many loads go. The
    // page's session storage is carried over when the origin stays the same.
    virtual void navigateInNewRenderer(const QUrl& url) { navigate(url); }
    virtual void stop() = 0;
    virtual QUrl url() const = 0;    // address of the top document
    virtual bool isBusy() const = 0; // still loading
    virtual Page& page() = 0;        // the top document

    // Reads the whole document markup (document.documentElement.outerHTML).
    virtual void readDocumentHtml(std::function<void(QString)> done) = 0;

Q_SIGNALS:
    // A frame's document completed, with the frame's address; the top
    // document's completion comes last, with isTop true.
    void documentComplete(const QUrl& url, bool isTop);
    // The top document failed to load (the engine's error page).
    void navigationFailed(const QUrl& url);
    // The page closed its own window (window.close()).
    void windowClosing();
    // A mouse button was pressed in the page's document.
    void documentMouseDown();
    // The process that renders the page ended abnormally (crashed, killed,
    // out of memory); reason says which, for the log. The page is gone until
    // the browser is sent somewhere again.
    void renderProcessEnded(const QString& reason);
};

} // namespace movari
