#pragma once

// What makes the client's browsers behave as a browser: the page's script
// dialogs (Chinese, owned by their window, a loop of them can be stopped),
// certificate errors (the agent decides; the trust is kept by fingerprint),
// new windows (the console's own site in a client window, other sites in the
// desktop's browser, nothing without the agent's gesture), printing through
// the desktop's print dialog, zoom (Ctrl+plus, Ctrl+minus, Ctrl+0 and
// Ctrl+wheel, kept per window in the settings) and downloads with their window.
// The questions to the agent go through AgentQuestions.

#include "console/BrowserRules.h"
#include "platform/qt/CertificateTrust.h"
#include "platform/qt/PageHooks.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QPrinter;

#include <functional>
#include <memory>

class QWidget;

namespace movari {

class AgentQuestions;
class BrowserDownloads;
class ClientBrowserWindow;
class DownloadsWindow;

// What the browsers' behaviour asks of the client around it.
class BrowsingSurroundings {
public:
    virtual ~BrowsingSurroundings() = default;
    // Whether an address is of the console's own site (the console's trust rule).
    virtual bool sameSite(const QUrl& address) const = 0;
    // An address for the desktop's browser.
    virtual void openOutside(const QString& address) = 0;
    // The settings where each window's zoom is kept.
    virtual QString readSetting(const QString& key) const = 0;
    virtual void writeSetting(const QString& key, const QString& value) = 0;
    // The window that owns the questions of browsers without a window of their own.
    virtual QWidget* fallbackOwner() const = 0;
};

class ClientBrowsing final : public QObject, public PageHooks {
    Q_OBJECT
public:
    // The settings keys of the zoom: the console, the secondary windows by their page name, new windows.
    static inline const QString ConsoleZoomKey = QStringLiteral("zoom");
    static inline const QString NewWindowZoomKey = QStringLiteral("zoomNew");
    static QString zoomKeyOf(const QString& windowName) { return QStringLiteral("zoom") + windowName; }

    ClientBrowsing(QString programDir, AgentQuestions& questions, BrowsingSurroundings& surroundings,
                   QObject* parent = nullptr);
    ~ClientBrowsing() override;

    // Gives a browser the hooks, and a shown one the zoom kept under zoomKey
    // and the zoom and print keys. An empty key: no zoom, no keys (hidden browsers).
    void equip(WebEngineBrowser& browser, const QString& zoomKey = QString());

    BrowserDownloads& downloads() { return *m_downloads; }
    // The downloads window, built now if no download has come yet.
    DownloadsWindow& downloadsWindow();
    // The windows opened for new-window requests that are still open.
    QList<ClientBrowserWindow*> clientWindows() const;
    // The zoom of a browser, in percent.
    int zoomOf(const WebEngineBrowser& browser) const;
    void setZoom(WebEngineBrowser& browser, int percent);

    // PageHooks
    void alert(WebEngineBrowser& browser, const QUrl& origin, const QString& text) override;
    bool confirm(WebEngineBrowser& browser, const QUrl& origin, const QString& text) override;
    bool prompt(WebEngineBrowser& browser, const QUrl& origin, const QString& text, const QString& value,
                QString* result) override;
    void certificateError(WebEngineBrowser& browser, QWebEngineCertificateError& error) override;
    void newWindow(WebEngineBrowser& browser, const QUrl& url, bool userInitiated) override;
    void print(WebEngineBrowser& browser) override;
    void documentStarted(WebEngineBrowser& browser) override;

Q_SIGNALS:
    void clientWindowOpened(movari::ClientBrowserWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Equipped {
        QString zoomKey;
        int zoom = ZoomSteps::Normal;
        DialogGuard dialogs;
        bool printing = false;
        // The engine's print worker may still be ending its painting when it
        // reports the print done: the printer stays until the next print.
        std::shared_ptr<QPrinter> printer;
    };
    QWidget* ownerOf(WebEngineBrowser& browser) const;
    // One dialog of a page; nullopt when the page's dialogs are stopped.
    std::optional<int> dialog(WebEngineBrowser& browser, int kind, const QUrl& origin, const QString& text,
                              const QString& value, QString* typed);
    void applyZoom(WebEngineBrowser& browser);
    WebEngineBrowser* browserOfView(QObject* object) const;

    QString m_dir;
    AgentQuestions& m_questions;
    BrowsingSurroundings& m_around;
    CertificateTrust m_trust;
    QHash<WebEngineBrowser*, Equipped> m_browsers;
    std::unique_ptr<BrowserDownloads> m_downloads;
    std::unique_ptr<DownloadsWindow> m_downloadsWindow;
    QList<QPointer<ClientBrowserWindow>> m_windows;
};

} // namespace movari
