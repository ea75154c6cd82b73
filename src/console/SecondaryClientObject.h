#pragma once

// movarivb in a secondary browser window: the operations a page shown there
// may call. Each window has its own object, which knows its window; an
// operation the window does not offer does nothing. Page arguments are
// converted as for the console's object.

#include "console/SecondaryWindowRules.h"

#include <QObject>
#include <QVariant>

namespace movari {

class SecondaryClientObject final : public QObject {
    Q_OBJECT
public:
    // What the operations act on: the set of windows and the console.
    class Host {
    public:
        virtual ~Host() = default;
        // Runs the script in the page of that window, when the window exists and is visible.
        virtual void runInWindow(SecondaryKind kind, const QString& script, bool onlyWhenVisible) = 0;
        virtual void runInConsole(const QString& script) = 0;
        // Opens target relative to the window from: caption, place, address, closing script.
        virtual void openFrom(SecondaryKind from, SecondaryKind target, const QString& caption,
                              const WindowPlacement& place, const QString& address, const QString& closingScript) = 0;
        // The confirmation pop-up of the browser window: text, and the script run on "是".
        virtual void confirmFromBrowserWindow(const QString& text, const QString& script) = 0;
        virtual void openOutside(const QString& address) = 0;
        virtual void closeWindow(SecondaryKind kind) = 0;
    };

    SecondaryClientObject(SecondaryKind kind, Host& host, QObject* parent = nullptr);

    SecondaryKind kind() const { return m_kind; }

    Q_INVOKABLE void WbFrmJs(const QVariant& JxFun);
    Q_INVOKABLE void TopWbFrm(const QVariant& JxFun);
    Q_INVOKABLE void QtFrmJs(const QVariant& JxWb, const QVariant& JxFun);
    Q_INVOKABLE void ShowWbFrm(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                               const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js);
    Q_INVOKABLE void Showwebdiaoyong(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                                     const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js);
    Q_INVOKABLE void Showwebdiaoyong3(const QVariant& WF_bt, const QVariant& WF_t, const QVariant& WF_w,
                                      const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js);
    Q_INVOKABLE void TopConfrim(const QVariant& ts, const QVariant& JFun);
    Q_INVOKABLE void WbFrmConfrim(const QVariant& ts, const QVariant& JFun);
    Q_INVOKABLE void openmorenliulanqi(const QVariant& openurl);
    Q_INVOKABLE void openieliulanqi(const QVariant& openurl);
    Q_INVOKABLE void closeX();

protected:
    // As for the console's object: the page may not delete it.
    bool event(QEvent* event) override;

private:
    void open(SecondaryKind target, const QVariant& caption, const QVariant& top, const QVariant& width,
              const QVariant& height, const QVariant& address, const QVariant& script);

    SecondaryKind m_kind;
    Host& m_host;
};

} // namespace movari
