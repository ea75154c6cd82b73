/*
 * Test base that gives each test a temporary program directory with its database open. It also
 * starts one Standins instance that serves both the relay and platform endpoints from a single
 * base URL, points the config's platform URLs at it, and creates an HttpClient with a 10000 ms
 * limit. Helpers insert account and follower rows and read query results back as text. TearDown
 * releases the client, then the database, then the servers, and only then the directory.
 */
#pragma once

#include "TempHome.h"

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"
#include "remote/HttpClient.h"
#include "standins/Standins.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QStringList>

#include <memory>

// A program directory with its database, and the relay and public-platform
// stand-ins on an ephemeral port, configured as the client's servers.
class RemoteFixture : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        m_config = movari::ServiceConfig::defaults();
        // The servers get the same relay key and token code as the client's config.
        m_standins = std::make_unique<movari::standins::Standins>(m_config.relayKey, m_config.tokenCode);
        ASSERT_NE(m_standins->start(), 0);
        // Both platform URLs share the servers' one base, told apart by the /wxapi and /wxfile
        // prefixes.
        m_config.weChatApi = m_standins->baseUrl() + QStringLiteral("/wxapi");
        m_config.weChatFileApi = m_standins->baseUrl() + QStringLiteral("/wxfile");
        // openProgramDatabase returns error text, and empty text means it succeeded.
        ASSERT_TRUE(m_db.openProgramDatabase(dir()).isEmpty());
        m_http = std::make_unique<movari::HttpClient>(10000);
    }
    void TearDown() override {
        // Resources are released in reverse order of creation, so the database closes before its
        // directory is removed.
        m_http.reset();
        m_db.close();
        m_standins.reset();
        TempHome::TearDown();
    }

    movari::standins::RelayStandin& relay() { return m_standins->relay(); }
    movari::standins::WeChatStandin& weChat() { return m_standins->weChat(); }
    movari::standins::StandinServer& server() { return m_standins->server(); }
    QString base() const { return m_standins->baseUrl(); }

    // An official account row pointing at the relay stand-in.
    void addAccount(const QString& fid, const QString& userid, const QString& n, const QString& token, qint64 mi = 7,
                    const QString& server = QString()) {
        movari::Statement insert(m_db, "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,"
                                       "FWxAppSecret,FMVServer,FWxZh,MI) values(?,?,?,?,?,'','',?,?,?)");
        // Fstyle_name becomes 号 plus n and FWxZh becomes zh_ plus n, which the summary test
        // expects. App id and secret stay empty.
        insert.bind(fid.toLongLong()).bind(userid).bind(n).bind(QStringLiteral("号") + n).bind(token);
        // FMVServer defaults to the fixture's base URL, so sync requests for this account reach
        // the local relay.
        insert.bind(server.isEmpty() ? base() : server).bind(QStringLiteral("zh_") + n).bind(mi).run();
    }
    void addFollower(const QString& userid, const QString& n, const QString& openid, int types = 0, qint64 mi = 7) {
        movari::Statement insert(m_db, "insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FSnickname,FStypes,MI) "
                                       "values(?,?,?,?,?,?)");
        insert.bind(userid).bind(n).bind(openid).bind(QStringLiteral("nick ") + openid).bind(qint64(types));
        insert.bind(mi).run();
    }
    QString scalar(const char* sql, const QStringList& values = {}) {
        movari::Statement select(m_db, sql);
        for (const QString& v : values)
            select.bind(v);
        return select.next() ? select.text(0) : QStringLiteral("<none>");
    }
    QStringList column(const char* sql, const QStringList& values = {}) {
        movari::Statement select(m_db, sql);
        for (const QString& v : values)
            select.bind(v);
        QStringList out;
        while (select.next())
            out.append(select.text(0));
        return out;
    }
    static movari::JsonValue json(const QString& text) {
        auto v = movari::JsonReader::parse(text);
        // A parse failure is reported, but the test goes on with an empty JsonValue.
        EXPECT_TRUE(v.has_value()) << text.toStdString();
        return v.value_or(movari::JsonValue());
    }
    // Requests received whose path ends with the suffix.
    QList<movari::standins::RecordedRequest> requestsTo(const QString& suffix) const {
        QList<movari::standins::RecordedRequest> out;
        for (const auto& r : m_standins->server().requests()) {
            // Matching on the path alone ignores the query string, so requests with different
            // tokens or page ids still count.
            if (r.path().endsWith(suffix))
                out.append(r);
        }
        return out;
    }

    movari::ServiceConfig m_config;
    std::unique_ptr<movari::standins::Standins> m_standins;
    movari::Database m_db;
    std::unique_ptr<movari::HttpClient> m_http;
};
