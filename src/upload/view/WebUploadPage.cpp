#include "upload/view/WebUploadPage.h"

#include "platform/qt/WebEngineBrowser.h"
#include "upload/UploadLog.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

namespace movari {

namespace {
// Names of the upload page's elements.
const QString FileFieldId = QStringLiteral("Filename");
// Centre of the element named "FileName" in view coordinates, as "x,y".
const QString FileFieldCentreScript = QStringLiteral(
    "(function(){var e=document.getElementsByName('FileName')[0];if(!e)return '';"
    "e.scrollIntoView();var r=e.getBoundingClientRect();"
    "return (r.left+r.width/2)+','+(r.top+r.height/2);})()");
const QString SubmitScript = QStringLiteral(
    "(function(){var e=document.getElementsByName('submit')[0];if(e)e.click();})()");
} // namespace

WebUploadPage::WebUploadPage(QWidget* parent) : m_browser(new WebEngineBrowser(parent)) {
    m_browser->setFileChooser([this](const QStringList&) {
        // Only the path the agent chose goes to the page; any other request
        // of the page for files gets none.
        const QString path = std::exchange(m_pendingChoice, QString());
        return path.isEmpty() ? QStringList() : QStringList{path};
    });
    QObject::connect(m_browser->view(), &QWebEngineView::loadStarted, m_browser, [this] {
        if (m_submitted)
            m_answerLoading = true;
    });
    QObject::connect(m_browser->view(), &QWebEngineView::loadFinished, m_browser, [this](bool) {
        if (m_answerLoading)
            m_answerLoaded = true;
        if (!m_submitted && !m_pageLoaded) {
            m_pageLoaded = true;
            // A choice made while the page was still coming goes to it now.
            if (!m_pendingChoice.isEmpty())
                clickFileField();
        }
    });
}

WebUploadPage::~WebUploadPage() {
    delete m_browser;
}

QWidget* WebUploadPage::widget() const {
    return m_browser->widget();
}

void WebUploadPage::load(const QUrl& address) {
    m_submitted = m_answerLoading = m_answerLoaded = m_pageLoaded = false;
    m_pendingChoice.clear();
    m_browser->navigate(address);
}

void WebUploadPage::chooseFile(const QString& path) {
    m_pendingChoice = path;
    m_clicksLeft = 0;
    if (m_pageLoaded)
        clickFileField();
}

void WebUploadPage::clickFileField() {
    // A page that has just loaded, or a view just shown again, may not take
    // the click yet: clicked again until the field asks for the file.
    if (m_clicksLeft <= 0)
        m_clicksLeft = MaxClicks;
    QTimer::singleShot(ClickRetryMs, m_browser, [this] {
        if (m_pendingChoice.isEmpty() || --m_clicksLeft <= 0) {
            m_clicksLeft = 0;
            return;
        }
        clickFileField();
    });
    QPointer<WebEngineBrowser> browser = m_browser;
    m_browser->evaluate(FileFieldCentreScript, [this, browser](const QString& centre) {
        if (!browser)
            return;
        const QStringList parts = centre.split(QLatin1Char(','));
        if (parts.size() != 2) {
            qCWarning(lcUpload) << "the upload page has no file field";
            m_pendingChoice.clear();
            return;
        }
        clickAt(QPointF(parts[0].toDouble(), parts[1].toDouble()));
    });
}

void WebUploadPage::clickAt(const QPointF& point) {
    QWidget* target = m_browser->view()->focusProxy();
    if (!target)
        target = m_browser->view();
    const QPointF global = target->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void WebUploadPage::readChosenPath(std::function<void(QString)> done) {
    m_browser->readElementValue(FileFieldId, std::move(done));
}

void WebUploadPage::submit() {
    m_submitted = true;
    m_answerLoading = m_answerLoaded = false;
    m_browser->runScript(SubmitScript);
}

void WebUploadPage::readAnswerText(std::function<void(QString)> done) {
    // The upload page itself is no answer: only a document loaded after the
    // submit is read.
    if (!m_answerLoaded) {
        done(QString());
        return;
    }
    m_browser->evaluate(QStringLiteral("(function(){try{var d=document.body||document.documentElement;"
                                       "return d?String(d.textContent):'';}catch(e){return '';}})()"),
                        std::move(done));
}

} // namespace movari
