#pragma once

#include "console/SecondaryClientObject.h"
#include "console/SecondaryWindowOperations.h"
#include "console/SecondaryWindowRules.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <array>
#include <functional>

namespace movari {

class SecondaryWindow;

// What the secondary windows ask of the console around them.
class SecondaryWindowSurroundings {
public:
    virtual ~SecondaryWindowSurroundings() = default;
    // The main window's frame, in twips (the windows are placed on it).
    virtual QRect mainWindowTwips() const = 0;
    // Whether a page address gets movarivb (the console's rule).
    virtual bool trusted(const QUrl& address) const = 0;
    virtual void runInConsole(const QString& script) = 0;
    // The console page's address: relative addresses from the console are taken relative to it.
    virtual QUrl consoleAddress() const = 0;
    // The browser window's confirmation pop-up: text and the script run on "是".
    virtual void confirmInBrowserWindow(const QString& text, const QString& script) = 0;
    // An address for the desktop's browser (the system area checks it).
    virtual void openOutside(const QString& address) = 0;
    // Gives a new window's browser the client's browser behaviour (zoom, dialogs, downloads ...).
    virtual void equip(SecondaryWindow& window) = 0;
};

// The three secondary browser windows: opened, placed and fed by the console
// page (SecondaryWindowOperations) and by each other's pages
// (SecondaryClientObject::Host). Each exists once, is created on first use
// and deleted when it closes; hiding keeps it. The scripts kept at opening
// run in another window's page when a window closes.
class SecondaryWindowSet final : public QObject, public SecondaryWindowOperations, public SecondaryClientObject::Host {
    Q_OBJECT
public:
    SecondaryWindowSet(double dpi, SecondaryWindowSurroundings& surroundings, QObject* parent = nullptr);
    ~SecondaryWindowSet() override;

    // The window of that kind, nullptr while it does not exist.
    SecondaryWindow* window(SecondaryKind kind) const;
    QString closingScript(SecondaryKind kind) const { return m_firstScript[index(kind)]; }
    QString secondClosingScript(SecondaryKind kind) const { return m_secondScript[index(kind)]; }

    // From the console page.
    void openBrowserWindow(const QString& caption, const WindowPlacement& place, const QString& address) override;
    void openScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                            const QString& closingScript) override;
    void openThirdScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                                 const QString& closingScript) override;
    void hideAll() override;
    void showOnTop(const QString& address) override;

    // From the windows' pages.
    void runInWindow(SecondaryKind kind, const QString& script, bool onlyWhenVisible) override;
    void runInConsole(const QString& script) override;
    void openFrom(SecondaryKind from, SecondaryKind target, const QString& caption, const WindowPlacement& place,
                  const QString& address, const QString& closingScript) override;
    void confirmFromBrowserWindow(const QString& text, const QString& script) override;
    void openOutside(const QString& address) override;
    void closeWindow(SecondaryKind kind) override;

Q_SIGNALS:
    void windowOpened(movari::SecondaryKind kind);
    void windowResized(movari::SecondaryKind kind);

private:
    static int index(SecondaryKind kind) { return int(kind); }
    void openFromMain(SecondaryKind kind, const QString& caption, const WindowPlacement& place, const QString& address,
                      const QString* closingScript);
    // The window, created when missing; a minimised one is closed and made anew.
    SecondaryWindow& freshWindow(SecondaryKind kind);
    bool navigate(SecondaryWindow& window, const QString& address, const QUrl& openerAddress);
    void windowClosing(SecondaryKind kind);

    double m_dpi;
    SecondaryWindowSurroundings& m_around;
    std::array<QPointer<SecondaryWindow>, SecondaryWindowRules::KindCount> m_windows;
    // The size the main window's openers last gave each window.
    std::array<QSize, SecondaryWindowRules::KindCount> m_lastGiven;
    std::array<QString, SecondaryWindowRules::KindCount> m_firstScript;
    std::array<QString, SecondaryWindowRules::KindCount> m_secondScript;
};

} // namespace movari
