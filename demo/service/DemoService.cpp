#include "DemoService.h"

#include "core/TextCodecs.h"

#ifdef MOVARI_WITH_STANDINS
#include "standins/HttpServerAdapter.h"
#include "standins/Standins.h"
#endif

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

namespace movari::demo {

namespace {

// Content type of each HTML answer here, and the default for console resource files that are
// neither .js nor .css.
const QByteArray Html = QByteArrayLiteral("text/html; charset=utf-8");

// Gives an empty string when the key is absent; FullyDecoded turns percent escapes into
// characters.
QString queryValue(const QHttpServerRequest& request, const QString& key) {
    return request.query().queryItemValue(key, QUrl::FullyDecoded);
}

QHttpServerResponse htmlResponse(const QString& body,
                                 QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) {
    return QHttpServerResponse(Html, body.toUtf8(), status);
}

// Wraps body in a UTF-8 HTML document; only the title is escaped, so body must already be markup.
QString page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
           QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>\n");
}

// A JSON value safe inside a <script> element.
QString scriptJson(const QJsonObject& object) {
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Turning "</" into "<\/" stops a value such as "</script>" from closing the script element
    // early; JavaScript still reads "<\/" as "</".
    text.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return text;
}

const QString NoticeTitle = QStringLiteral("系统公告");
const QString NoticeText =
    QStringLiteral("欢迎使用MOVARI在线客服系统。新版工作台已上线，访客列表与微信粉丝列表支持分页浏览。");

} // namespace

// Delegates with default Options: a 60000 ms slow sign-in delay and default connection limits.
DemoService::DemoService(const ServiceConfig& config, QObject* parent) : DemoService(config, Options{}, parent) {}

DemoService::DemoService(const ServiceConfig& config, Options options, QObject* parent)
    : QObject(parent), m_config(config), m_options(options) {
#ifdef MOVARI_WITH_STANDINS
    m_standins = std::make_unique<standins::Standins>(config.relayKey, config.tokenCode);
#endif
    // Routes exist before listen binds any socket, so the first request already finds them.
    addRoutes();
}

DemoService::~DemoService() {
    // Held "/ad.jsp" requests whose clients are still connected get the notice page before the
    // service goes.
    releaseHeld();
}

quint16 DemoService::listen(quint16 port) {
    // The gate has this service as parent and takes the connection limits from Options; it is
    // deleted again when listening fails, and 0 tells the caller.
    auto* gate = new ConnectionGate(m_options.connections, m_server, this);
    if (!gate->listen(QHostAddress::LocalHost, port)) {
        delete gate;
        return 0;
    }
    // The server is bound only after a successful listen, and m_port then holds the real port,
    // which matters when port 0 was asked for.
    m_server.bind(gate);
    m_port = gate->serverPort();
    fillStandins();
    return m_port;
}

QString DemoService::baseUrl() const {
    // Uses m_port, which is 0 until listen succeeds.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString DemoService::consoleBase() const {
    return QStringLiteral("http://w1.localhost:%1").arg(m_port);
}

// Matching is exact and case-sensitive, so "Hang" is refused; *mode stays untouched when false is
// returned.
bool DemoService::parseAdMode(const QString& text, AdMode* mode) {
    if (text == QLatin1String("normal"))
        *mode = AdMode::Normal;
    else if (text == QLatin1String("upgrade"))
        *mode = AdMode::Upgrade;
    else if (text == QLatin1String("hang"))
        *mode = AdMode::Hang;
    else
        return false;
    return true;
}

void DemoService::setAdMode(AdMode mode) {
    m_adMode = mode;
    // Leaving Hang answers every request held so far; switching into Hang holds only requests that
    // come later.
    if (mode != AdMode::Hang)
        releaseHeld();
}

DemoService::HeldAnswer DemoService::hold(QHttpServerResponder&& responder) {
    // The responder moves to the heap so it outlives the route handler; its socket is watched by a
    // QPointer, which turns null when the server deletes the connection.
    auto held = std::make_unique<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> connection(held->socket());
    return {std::move(held), connection};
}

void DemoService::sendHeld(HeldAnswer& held, const QByteArray& body) {
    // The server deletes a connection when its client goes away, and a
    // responder writes straight to its connection.
    if (!held.connection || held.connection->state() != QAbstractSocket::ConnectedState) {
        qInfo("movari-demo-service: a client went away before its delayed answer; answer dropped");
        return;
    }
    // The held answer always goes out with the HTML content type and status 200.
    held.responder->write(body, Html);
}

void DemoService::releaseHeld() {
    // Held notice requests get the page when the mode changes (or the service ends).
    const QByteArray body = noticePage().data();
    for (HeldAnswer& held : m_held)
        sendHeld(held, body);
    // Clearing destroys the responders, including those whose answer was dropped.
    m_held.clear();
}

void DemoService::count(const QHttpServerRequest& request) {
    // Keyed by the path without its query, so "/ad1.jsp?id=7" and "/ad1.jsp?I=3" count together.
    ++m_counts[request.url().path()];
}

void DemoService::addRoutes() {
    // Handlers that take a responder write the answer themselves, which lets "/ad.jsp" and the
    // slow sign-in answer later or not at all.
    m_server.route("/ad.jsp", [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        count(request);
        if (m_adMode == AdMode::Hang) {
            // No timer is set: the request waits until setAdMode leaves Hang or the service is
            // destroyed.
            m_held.push_back(hold(std::move(responder)));
            return;
        }
        responder.write(noticePage().data(), Html);
    });
    m_server.route("/ad1.jsp", [this](const QHttpServerRequest& request) {
        count(request);
        return newsPage(request);
    });
    m_server.route("/microsoft-lo.jsp", [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        count(request);
        // The account is looked up before any password check, so the slow account delays even an
        // answer to a wrong password.
        const auto account = DemoAccounts::find(queryValue(request, QStringLiteral("zh")));
        if (account && account->scenario == Scenario::SlowFirstStage) {
            // The answer is decided now and sent a minute later.
            auto held = std::make_shared<HeldAnswer>(hold(std::move(responder)));
            // The answer is computed now, so the session it creates already exists during the
            // delay.
            const QByteArray answer = firstStage(request).data();
            // With this as context, the timer's lambda is not run when the service is destroyed
            // first; the shared held answer lives as long as the lambda.
            QTimer::singleShot(m_options.slowSignInDelay, this, [held, answer] { sendHeld(*held, answer); });
            return;
        }
        const QHttpServerResponse response = firstStage(request);
        if (response.statusCode() == QHttpServerResponse::StatusCode::Found) {
            responder.write({{QByteArrayLiteral("Location"), QByteArrayLiteral("http://127.0.0.1:9/")}},
                            QHttpServerResponder::StatusCode::Found);
            return;
        }
        // Only the body of response is used, so every other first-stage answer goes out as 200
        // HTML.
        responder.write(response.data(), Html);
    });
    m_server.route("/console/check.jsp", [this](const QHttpServerRequest& request) {
        count(request);
        return secondStage(request);
    });
    m_server.route("/console/index.html", [this](const QHttpServerRequest& request) {
        count(request);
        return consolePage(request);
    });
    // Matches one path segment after "/console/"; check.jsp and index.html are registered above
    // and keep their own handlers.
    m_server.route("/console/<arg>", [this](const QString& name, const QHttpServerRequest& request) {
        count(request);
        return consoleFile(name);
    });
    m_server.route("/login/findpwd.html", [this](const QHttpServerRequest& request) {
        count(request);
        return htmlResponse(page(QStringLiteral("找回密码"), QStringLiteral("<h1>找回密码</h1><p>演示服务不发送邮件。"
                                                                            "演示账号 demo 的密码是 demo123。</p>")));
    });
    m_server.route("/login/zhuce.html", [this](const QHttpServerRequest& request) {
        count(request);
        return htmlResponse(
            page(QStringLiteral("注册账号"),
                 QStringLiteral("<h1>注册账号</h1><p>演示服务不开放注册，请使用演示账号 demo / demo123。</p>")));
    });
    m_server.route("/save_error.jsp", [this](const QHttpServerRequest& request) {
        count(request);
        return errorReportPage(request);
    });
    // A small file for the page's downloads.
    m_server.route("/download/<arg>", [this](const QString& name, const QHttpServerRequest& request) {
        count(request);
        // The name is echoed into plain text; nothing is read from disk.
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                                   QStringLiteral("演示下载 %1\n").arg(name).toUtf8());
    });
    // The console page's sign-out when the agent ends the client.
    m_server.route("/signout.jsp", [this](const QHttpServerRequest& request) {
        count(request);
        // An absent gh is recorded as an empty string.
        const QString account = queryValue(request, QStringLiteral("gh"));
        m_signOuts.append(account);
        qInfo().noquote() << "demo service: signed out" << account;
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), QByteArrayLiteral("ok"));
    });
    m_server.route("/demo/error_reports", [this](const QHttpServerRequest& request) {
        count(request);
        // Lists every report posted so far, oldest first, as indented JSON.
        return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                                   QJsonDocument(m_errorReports).toJson(QJsonDocument::Indented));
    });
    m_server.route("/demo/ad", [this](const QHttpServerRequest& request) {
        count(request);
        AdMode mode;
        // Anything but the three exact words gets 400 and leaves the mode as it was.
        if (!parseAdMode(queryValue(request, QStringLiteral("mode")), &mode))
            return QHttpServerResponse("mode must be normal, upgrade or hang\n",
                                       QHttpServerResponse::StatusCode::BadRequest);
        setAdMode(mode);
        return QHttpServerResponse("ok\n");
    });
    // Picture routes are added before the catch-all so it does not take their paths.
    m_pictures.addRoutes(m_server);
    // Everything else: the relay server and the public-platform API.
    m_server.route("/<arg>", [this](const QUrl&, const QHttpServerRequest& request) {
        count(request);
        return forward(request);
    });
}

QHttpServerResponse DemoService::noticePage() const {
    QJsonObject ad;
    // Every field but last_version is fixed; last_version follows the mode, e.g. Upgrade announces
    // NewerVersion.
    ad.insert(QStringLiteral("Delay"), 3000);
    ad.insert(QStringLiteral("last_version"), m_adMode == AdMode::Upgrade ? NewerVersion : CurrentVersion);
    // The upgrade link is served by the "/download/<arg>" route as a short text file.
    ad.insert(QStringLiteral("upgrade_url"), QString(baseUrl() + QStringLiteral("/download/movari-setup.exe")));
    ad.insert(QStringLiteral("anniu_leixing"), QStringLiteral("1"));
    ad.insert(QStringLiteral("content"), NoticeText);
    ad.insert(QStringLiteral("ad_title"), NoticeTitle);
    ad.insert(QStringLiteral("more_url"), QString(baseUrl() + QStringLiteral("/ad1.jsp?id=7")));
    ad.insert(QStringLiteral("ad_url"), QString(baseUrl() + QStringLiteral("/ad1.jsp?id=7")));
    ad.insert(QStringLiteral("ad_id"), QStringLiteral("7"));
    // The ad object goes into a script element for the client to read, while the same title and
    // text are also shown as escaped markup.
    const QString body = QStringLiteral("<script>var ad = ") + scriptJson(ad) +
                         QStringLiteral(";</script><h2 id=\"NewsTitle\">") + NoticeTitle.toHtmlEscaped() +
                         QStringLiteral("</h2><div id=\"NewsContent\">") + NoticeText.toHtmlEscaped() +
                         QStringLiteral("</div>");
    return htmlResponse(page(QStringLiteral("通知"), body));
}

QHttpServerResponse DemoService::newsPage(const QHttpServerRequest& request) const {
    // "id" from the console's links, "I" from a notice the console pushes.
    QString id = queryValue(request, QStringLiteral("id"));
    // "I" is read only when "id" is empty or absent, and only "I" is trimmed: "?I= 3 " gives the
    // id "3".
    if (id.isEmpty())
        id = queryValue(request, QStringLiteral("I")).trimmed();
    QJsonObject ad;
    ad.insert(QStringLiteral("anniu_leixing"), QStringLiteral("0"));
    ad.insert(QStringLiteral("content"), NoticeText);
    ad.insert(QStringLiteral("ad_title"), QString(NoticeTitle + QStringLiteral(" ") + id));
    ad.insert(QStringLiteral("more_url"), QString(baseUrl() + QStringLiteral("/ad1.jsp?id=7")));
    ad.insert(QStringLiteral("ad_url"), QString(baseUrl() + QStringLiteral("/ad1.jsp?id=") + id));
    ad.insert(QStringLiteral("ad_id"), id);
    // The id enters the JSON through scriptJson and the markup only through toHtmlEscaped.
    const QString body = QStringLiteral("<script>var ad = ") + scriptJson(ad) +
                         QStringLiteral(";</script><h2 id=\"NewsTitle\">") + NoticeTitle.toHtmlEscaped() +
                         QStringLiteral("</h2><div id=\"NewsContent\">") + NoticeText.toHtmlEscaped() +
                         QStringLiteral("</div><p>编号 ") + id.toHtmlEscaped() + QStringLiteral("</p>");
    return htmlResponse(page(QStringLiteral("通知"), body));
}

QHttpServerResponse DemoService::firstStage(const QHttpServerRequest& request) {
    const QString accountText = queryValue(request, QStringLiteral("zh"));
    const QString encoded = queryValue(request, QStringLiteral("password"));
    const auto account = DemoAccounts::find(accountText);
    // "2" stands for an unknown account or wrong password; the Refused and UnknownCode scenarios
    // give "0" and "3", and every other scenario gives "1" with a session.
    QString code = QStringLiteral("2");
    QString url, uname;
    // The password arrives encoded and matches when it equals ly_jiami of the stored password with
    // the loginKey, letter case ignored.
    if (account && encoded.compare(ly_jiami(account->password, m_config.loginKey), Qt::CaseInsensitive) == 0) {
        switch (account->scenario) {
        case Scenario::Refused:
            code = QStringLiteral("0");
            break;
        case Scenario::UnknownCode:
            code = QStringLiteral("3");
            break;
        case Scenario::MissingFile:
            // MissingFile and Unreachable return early, with no login JSON.
            return htmlResponse(page(QStringLiteral("错误"), QStringLiteral("<p>系统找不到指定的文件。</p>")));
        case Scenario::Unreachable:
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Found);
        default: {
            // Id128 gives 32 hex digits without braces or dashes, so the token sits in a URL as it
            // is.
            const QString token = QUuid::createUuid().toString(QUuid::Id128);
            // The session starts unconfirmed; this file removes no session, so tokens stay valid
            // for the life of the service.
            m_sessions.insert(token, Session{*account, false});
            code = QStringLiteral("1");
            uname = account->uname;
            // The ampersand is written as its entity, as the client expects.
            url = consoleBase() + QStringLiteral("/console/check.jsp?zh=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(account->account)) + QStringLiteral("&amp;t=") + token;
            break;
        }
        }
    }
    // Written by hand: the client reads the keys in this order.
    const QString text = QStringLiteral("{\"url\":\"") + url + QStringLiteral("\",\"uname\":\"") +
                         uname.toHtmlEscaped() + QStringLiteral("\",\"islogin\":\"") + code +
                         QStringLiteral("\",\"adtitle\":\"") + NoticeTitle + QStringLiteral("\",\"adtxt\":\"") +
                         NoticeText + QStringLiteral("\",\"adurl\":\"") + baseUrl() +
                         QStringLiteral("/ad1.jsp?id=7\"}");
    // The hand-built JSON is the whole body of an HTML page titled "login"; uname alone is
    // HTML-escaped in it.
    return htmlResponse(page(QStringLiteral("login"), text));
}

QHttpServerResponse DemoService::secondStage(const QHttpServerRequest& request) {
    const QString token = queryValue(request, QStringLiteral("t"));
    // An unknown token and the Anomaly scenario both answer "0", AlreadyOnline answers "2"; only
    // the default case confirms the session and gives a console URL.
    QString code = QStringLiteral("0");
    QString url;
    auto it = m_sessions.find(token);
    if (it != m_sessions.end()) {
        switch (it->account.scenario) {
        case Scenario::Anomaly:
            code = QStringLiteral("0");
            break;
        case Scenario::AlreadyOnline:
            code = QStringLiteral("2");
            break;
        default:
            code = QStringLiteral("1");
            // consolePage requires confirmed, so the console opens only after this step.
            it->confirmed = true;
            url = consoleBase() + QStringLiteral("/console/index.html?t=") + token;
            break;
        }
    }
    // The answer is three hidden inputs holding islogin, the console URL and the notice text.
    const QString body = QStringLiteral("<input type=\"hidden\" id=\"islogin\" value=\"") + code +
                         QStringLiteral("\"><input type=\"hidden\" id=\"url\" value=\"") + url.toHtmlEscaped() +
                         QStringLiteral("\"><input type=\"hidden\" id=\"adtxt\" value=\"") +
                         NoticeText.toHtmlEscaped() + QStringLiteral("\">");
    return htmlResponse(page(QStringLiteral("check"), body));
}

QHttpServerResponse DemoService::consolePage(const QHttpServerRequest& request) {
    const auto it = m_sessions.constFind(queryValue(request, QStringLiteral("t")));
    // An unknown token or an unconfirmed session gets 403 and a page asking to sign in again.
    if (it == m_sessions.constEnd() || !it->confirmed)
        return htmlResponse(page(QStringLiteral("会话已失效"), QStringLiteral("<p>会话已失效，请重新登录。</p>")),
                            QHttpServerResponse::StatusCode::Forbidden);
    // The console page comes from the Qt resource tree; failing to open it gives 500.
    QFile file(QStringLiteral(":/democonsole/index.html"));
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::InternalServerError);
    QString html = QString::fromUtf8(file.readAll());
    QJsonObject session;
    session.insert(QStringLiteral("account"), it->account.account);
    session.insert(QStringLiteral("uname"), it->account.uname);
    session.insert(QStringLiteral("userid"), it->account.userid);
    session.insert(QStringLiteral("iid"), it->account.iid);
    session.insert(QStringLiteral("server"), QStringLiteral("1"));
    // Every occurrence of each marker is replaced, and a marker missing from the resource leaves
    // the page unchanged.
    html.replace(QStringLiteral("<!--MOVARI-SESSION-->"),
                 QStringLiteral("<script>var movariSession = ") + scriptJson(session) + QStringLiteral(";</script>"));
    html.replace(QStringLiteral("{{UNAME}}"), it->account.uname.toHtmlEscaped());
    return htmlResponse(html);
}

QHttpServerResponse DemoService::consoleFile(const QString& name) {
    // Only the page's own files; the resource names hold no path separators.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) || name == QLatin1String("index.html"))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    QFile file(QStringLiteral(":/democonsole/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    // Anything not ending in .js or .css goes out as HTML.
    QByteArray mime = Html;
    if (name.endsWith(QLatin1String(".js")))
        mime = QByteArrayLiteral("text/javascript; charset=utf-8");
    else if (name.endsWith(QLatin1String(".css")))
        mime = QByteArrayLiteral("text/css; charset=utf-8");
    return QHttpServerResponse(mime, file.readAll());
}

QHttpServerResponse DemoService::errorReportPage(const QHttpServerRequest& request) {
    if (request.method() == QHttpServerRequest::Method::Post) {
        // A form body: "+" stands for a blank, the rest is percent-encoded UTF-8.
        QByteArray body = request.body();
        // Pluses become blanks before percent decoding, so a literal plus sent as %2B survives as
        // "+".
        body.replace('+', ' ');
        const QUrlQuery form(QString::fromUtf8(body));
        QJsonObject report;
        // Only these six fields are kept; an absent one is stored as an empty string, so each
        // report has all six keys.
        for (const char* name : {"account", "error_type", "error_file", "error_line", "error_miaoshu", "lianxi"}) {
            const QString key = QString::fromLatin1(name);
            report.insert(key, form.queryItemValue(key, QUrl::FullyDecoded));
        }
        m_errorReports.append(report);
        // Each report is also logged to stderr with its type and file.
        QTextStream(stderr) << "problem report: type=" << report.value(QStringLiteral("error_type")).toString()
                            << " file=" << report.value(QStringLiteral("error_file")).toString() << "\n";
        return htmlResponse(page(QStringLiteral("问题反馈"), QStringLiteral("<p id=\"result\">提交成功</p>")));
    }
    // Any method other than POST gets the empty form, whose field names match the six read above.
    const QString body = QStringLiteral(
        "<form method=\"post\" action=\"/save_error.jsp\">"
        "<input id=\"account\" name=\"account\"><input id=\"error_type\" name=\"error_type\">"
        "<input id=\"error_file\" name=\"error_file\"><input id=\"error_line\" name=\"error_line\">"
        "<textarea id=\"error_miaoshu\" name=\"error_miaoshu\"></textarea><input id=\"lianxi\" name=\"lianxi\">"
        "<input type=\"submit\" id=\"sumit\" value=\"提交\"></form>");
    return htmlResponse(page(QStringLiteral("问题反馈"), body));
}

QHttpServerResponse DemoService::forward(const QHttpServerRequest& request) {
#ifdef MOVARI_WITH_STANDINS
    return standins::toHttpServerResponse(m_standins->route(standins::fromHttpServerRequest(request)));
#else
    Q_UNUSED(request);
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
#endif
}

void DemoService::fillStandins() {
#ifdef MOVARI_WITH_STANDINS
    // The relay gets the real base URL, the user "demo" and its account gh_demo; WeChat issues a
    // token for gh_demo and addFollowers gets the count 25 and the prefix o_demo_.
    m_standins->relay().setBaseUrl(baseUrl());
    m_standins->relay().addUser(QStringLiteral("demo"));
    m_standins->relay().addAccount(
        QStringLiteral("demo"),
        {QStringLiteral("1"), QStringLiteral("gh_demo"), QStringLiteral("演示公众号"), QStringLiteral("movari_demo")});
    m_standins->weChat().issueToken(QStringLiteral("gh_demo"));
    m_standins->weChat().addFollowers(QStringLiteral("gh_demo"), 25, QStringLiteral("o_demo_"));
#endif
}

} // namespace movari::demo
