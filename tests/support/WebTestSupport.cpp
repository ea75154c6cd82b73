/*
 * Lets tests drive asynchronous Qt work as if it were synchronous. waitFor spins short nested
 * event loops until a condition holds, and evaluate and httpGet build on it to wait for a browser
 * script result or a network reply. signInOverHttp chains two httpGet calls. It takes the "url"
 * field from the first reply, then the url input's value from the second page, to reach the
 * console address. It returns an empty QUrl when either pattern is absent.
 */
#include "WebTestSupport.h"

#include "core/ServiceConfig.h"
#include "core/TextCodecs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace movari::webtest {

// Each round runs a nested event loop for 10 ms so that timer, network and browser callbacks get
// delivered. The condition is checked once more after the deadline, so a result that arrived in
// the last round still counts.
bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs)
            return cond();
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Returns an empty string when no result arrives within timeoutMs.
QString evaluate(WebEngineBrowser& browser, const QString& script, int timeoutMs) {
    bool done = false;
    QString result;
    browser.evaluate(script, [&](const QString& value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done; }, timeoutMs);
    return result;
}

QByteArray httpGet(const QUrl& url, int* status, QByteArray* location) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Manual redirects, so a 3xx reply comes back as is and the caller can read its Location
    // header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    waitFor([&] { return reply->isFinished(); });
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (location)
        *location = reply->rawHeader("Location");
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

QUrl signInOverHttp(const demo::DemoService& service, const QString& account, const QString& password) {
    // The password is encoded with the configured login key before it goes into the query string.
    const QString encoded = ly_jiami(password, ServiceConfig::defaults().loginKey);
    const QByteArray first = httpGet(QUrl(service.baseUrl() + QStringLiteral("/microsoft-lo.jsp?zh=") + account +
                                          QStringLiteral("&gh=mv&password=") + encoded + QStringLiteral("&client=vb")));
    const QRegularExpressionMatch url =
        QRegularExpression(QStringLiteral("\"url\":\"([^\"]*)\"")).match(QString::fromUtf8(first));
    // A missing or empty url field means the first stage failed.
    if (!url.hasMatch() || url.captured(1).isEmpty())
        return QUrl();
    // The console host (w1.localhost) resolves inside the browser engine only; over
    // plain HTTP the same path is asked of 127.0.0.1.
    QUrl check(url.captured(1).remove(QStringLiteral("amp;")) + QStringLiteral("&banbenhao=2.5.9"));
    check.setHost(QStringLiteral("127.0.0.1"));
    const QByteArray second = httpGet(check);
    const QRegularExpressionMatch console =
        QRegularExpression(QStringLiteral("id=\"url\" value=\"([^\"]*)\"")).match(QString::fromUtf8(second));
    if (!console.hasMatch())
        return QUrl();
    // The console address comes from the page's url input, with its HTML-escaped ampersands turned
    // back.
    return QUrl(console.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
}

} // namespace movari::webtest
