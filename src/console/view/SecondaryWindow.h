#pragma once

#include "console/SecondaryClientObject.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace movari {

class WebEngineBrowser;

// One secondary browser window: a browser whose trusted pages get this
// window's own movarivb. Lengths given to it are in twips.
class SecondaryWindow final : public QWidget {
    Q_OBJECT
public:
    SecondaryWindow(SecondaryKind kind, SecondaryClientObject::Host& host, std::function<bool(const QUrl&)> trust,
                    double dpi);
    ~SecondaryWindow() override;

    SecondaryKind kind() const { return m_kind; }
    WebEngineBrowser& browser() { return *m_browser; }

    QRect geometryTwips() const;
    void setGeometryTwips(const QRect& twips);
    // Neither minimised nor maximised.
    bool normalState() const;
    void setTopmost(bool on);

Q_SIGNALS:
    // The window is closing (by the agent, the page or the client); it is deleted afterwards.
    void closing(movari::SecondaryKind kind);
    // The window changed size (its pop-up is placed on it again).
    void resized(movari::SecondaryKind kind);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int px(int twips) const;
    int twips(int px) const;

    SecondaryKind m_kind;
    double m_dpi;
    std::unique_ptr<SecondaryClientObject> m_client;
    std::unique_ptr<WebEngineBrowser> m_browser;
    bool m_closing = false;
};

} // namespace movari
