#pragma once

#include "platform/qt/WebEngineBrowser.h"
#include "upload/FileSending.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace movari {


// The picture server's upload page in a browser of its own. The page's file
// field only opens its chooser on a real input event, so a chosen path is
// handed over by clicking the field with a synthetic mouse click and answering
// the engine's file request with that path. The browser's widget must be shown
// (it may lie outside the visible area) for the click to reach the page.
class WebUploadPage final : public UploadPage {
public:
    explicit WebUploadPage(QWidget* parent);
    ~WebUploadPage() override;

    QWidget* widget() const;
    WebEngineBrowser& browser() { return *m_browser; }

    void load(const QUrl& address) override;
    void chooseFile(const QString& path) override;
    void readChosenPath(std::function<void(QString)> done) override;
    void submit() override;
    void readAnswerText(std::function<void(QString)> done) override;

private:
    void clickFileField();
    void clickAt(const QPointF& point);

    QPointer<WebEngineBrowser> m_browser;
    QString m_pendingChoice;
    static constexpr int MaxClicks = 10;
    static constexpr int ClickRetryMs = 400;
    int m_clicksLeft = 0;
    bool m_pageLoaded = false;
    bool m_submitted = false;
    bool m_answerLoading = false;
    bool m_answerLoaded = false;
};

} // namespace movari
