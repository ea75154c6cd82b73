#pragma once

#include "service/ConnectionGate.h"
#include "service/DemoAccounts.h"
#include "service/DemoPictureServer.h"

#include "core/ServiceConfig.h"

#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QHttpServerRequest;
class QHttpServerResponder;
class QHttpServerResponse;
class QTcpSocket;

namespace movari::standins {
class Standins;
}

namespace movari::demo {

// The demo service: login server, console server, notice pages and the
// stand-in relay and WeChat servers, on one port of 127.0.0.1.
//
// Console addresses use the host "w1.localhost" (resolved to 127.0.0.1 by the
// browser engine), so they begin with "http://w" as the client expects.
class DemoService : public QObject {
    Q_OBJECT
public:
    // What "/ad.jsp" answers: the current version, a newer version (the
    // upgrade prompt), or nothing at all (the sign-in time-out).
    enum class AdMode { Normal, Upgrade, Hang };

    struct Options {
        // How long the account "slow" waits before its first-stage answer.
        std::chrono::milliseconds slowSignInDelay{60000};
        // The largest request body taken, and how long an idle connection is kept.
        ConnectionGate::Limits connections;
    };

    explicit DemoService(const ServiceConfig& config, QObject* parent = nullptr);
    DemoService(const ServiceConfig& config, Options options, QObject* parent = nullptr);
    ~DemoService() override;

    // Listens on 127.0.0.1; port 0 takes an ephemeral port. Returns the port, 0 on failure.
    quint16 listen(quint16 port);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT": the login server, web site and picture server.
    QString baseUrl() const;
    // "http://w1.localhost:PORT": the console server.
    QString consoleBase() const;

    void setAdMode(AdMode mode);
    AdMode adMode() const { return m_adMode; }
    static bool parseAdMode(const QString& text, AdMode* mode);

    // The version "/ad.jsp" announces as current.
    static inline const QString CurrentVersion = QStringLiteral("2.5.9");
    static inline const QString NewerVersion = QStringLiteral("2.6.0");

    // The picture server: uploads taken and their files.
    DemoPictureServer& pictures() { return m_pictures; }

    // Number of requests per path (for tests).
    int requestCount(const QString& path) const { return m_counts.value(path); }

    // The problem reports posted to "/save_error.jsp", oldest first, each an
    // object of the form's fields; also listed at "/demo/error_reports".
    QJsonArray errorReports() const { return m_errorReports; }

    // The accounts the console page signed out ("/signout.jsp?gh="), oldest first.
    QStringList signOuts() const { return m_signOuts; }

private:
    QStringList m_signOuts;
    struct Session {
        DemoAccount account;
        bool confirmed = false;
    };

    void addRoutes();
    void count(const QHttpServerRequest& request);
    QHttpServerResponse firstStage(const QHttpServerRequest& request);
    QHttpServerResponse secondStage(const QHttpServerRequest& request);
    QHttpServerResponse consolePage(const QHttpServerRequest& request);
    QHttpServerResponse consoleFile(const QString& name);
    QHttpServerResponse noticePage() const;
    QHttpServerResponse newsPage(const QHttpServerRequest& request) const;
    QHttpServerResponse errorReportPage(const QHttpServerRequest& request);
    QHttpServerResponse forward(const QHttpServerRequest& request);
    void fillStandins();
    void releaseHeld();

    ServiceConfig m_config;
    Options m_options;
    QHttpServer m_server;
    DemoPictureServer m_pictures;
    quint16 m_port = 0;
    AdMode m_adMode = AdMode::Normal;
    QHash<QString, Session> m_sessions; // by session token
    QHash<QString, int> m_counts;
    QJsonArray m_errorReports;
    // An answer that is sent later, and the connection it goes to: the client
    // may have gone away by then, and the connection with it.
    struct HeldAnswer {
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> connection;
    };
    static HeldAnswer hold(QHttpServerResponder&& responder);
    // Sends the answer when its client is still connected; drops it otherwise.
    static void sendHeld(HeldAnswer& held, const QByteArray& body);

    std::vector<HeldAnswer> m_held;
    std::unique_ptr<standins::Standins> m_standins;
};

} // namespace movari::demo
