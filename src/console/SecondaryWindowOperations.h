#pragma once

#include <QString>
#include <QtGlobal>

namespace movari {

// Place and size of a secondary window as the page passes them: texts, so
// that an empty value takes the window's default.
struct WindowPlacement {
    QString top;
    QString width;
    QString height;
};

// The secondary browser windows the console page opens ("ShowWbFrm",
// "Showwebdiaoyong", "Showwebdiaoyong3", "closeX", "gngl_lookdaili").
class SecondaryWindowOperations {
public:
    virtual ~SecondaryWindowOperations() = default;
    // The secondary browser window.
    virtual void openBrowserWindow(const QString& caption, const WindowPlacement& place, const QString& address) = 0;
    // The page-invoked windows (first and third), which run script on close.
    virtual void openScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                                    const QString& closingScript) = 0;
    virtual void openThirdScriptedWindow(const QString& caption, const WindowPlacement& place, const QString& address,
                                         const QString& closingScript) = 0;
    // Hides the three windows (they stay loaded).
    virtual void hideAll() = 0;
    // Shows an address in the page-invoked window, topmost, without moving it.
    virtual void showOnTop(const QString& address) = 0;
};

} // namespace movari
