#include "RemoteFixture.h"

#include "remote/RemoteServices.h"
#include "store/FollowerStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorStore.h"
#include "store/WeChatMessageStore.h"

#include <QThread>

using namespace movari;
using namespace movari::standins;

class HooksTest : public RemoteFixture {
protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // Built after the fixture's SetUp, because it is made from m_config. Reset in TearDown
        // before the fixture tears down.
        m_services = std::make_unique<RemoteServices>(m_config, 10000);
    }
    void TearDown() override {
        m_services.reset();
        RemoteFixture::TearDown();
    }
    // Runs Gedit for account gh_1 and user u1 on the given openid and returns the store's answer.
    // With isload "1" the store also writes the follower row.
    QString gedit(const QString& openid, const QString& isload) {
        const QString request =
            QStringLiteral("{userid:'u1',Wxuserid:'u1',n:'gh_1',openid:'%1',Iid:'7',isload:'%2'}").arg(openid, isload);
        return FollowerStore(m_db, m_services.get()).run(QStringLiteral("Gedit"), json(request), QString());
    }
    std::unique_ptr<RemoteServices> m_services;
};

TEST_F(HooksTest, FollowerRefreshRenewsAnExpiredOrInvalidTokenAndAsksAgain) {
    // Two passes that must both lead to renewal. In the first, the stored token is not the current
    // one (40001). In the second, it has expired (42001).
    for (const bool expire : {false, true}) {
        // The tables and the request log are cleared so the second pass counts only its own rows
        // and requests.
        m_db.execute("delete from WxMyFg");
        m_db.execute("delete from WxMyFenSi");
        server().clearRequests();
        addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("stored"));
        weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("oABC"), QStringLiteral("阿明"));
        if (expire) {
            weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("stored"));
            weChat().expireToken(QStringLiteral("gh_1")); // 42001
        } else {
            weChat().issueToken(QStringLiteral("gh_1")); // "stored" is not the current token: 40001
        }

        // The first user/info request with "stored" is refused. A fresh token is then saved in
        // WxMyFg and the request is asked again, so exactly two user/info requests are expected.
        const QString result = gedit(QStringLiteral("oABC"), QStringLiteral("1"));
        EXPECT_TRUE(result.contains(QStringLiteral("\"nickname\":\"阿明\""))) << result.toStdString();
        const QString fresh = weChat().currentToken(QStringLiteral("gh_1"));
        EXPECT_EQ(scalar("select FWxCode from WxMyFg"), fresh);
        const auto asked = requestsTo(QStringLiteral("/cgi-bin/user/info"));
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0].query(QStringLiteral("access_token")), QStringLiteral("stored"));
        EXPECT_EQ(asked[1].query(QStringLiteral("access_token")), fresh);
        EXPECT_EQ(asked[1].query(QStringLiteral("openid")), QStringLiteral("oABC"));
        EXPECT_EQ(asked[1].query(QStringLiteral("lang")), QStringLiteral("zh_CN"));
        EXPECT_EQ(scalar("select FSnickname from WxMyFenSi where FSopenid='oABC'"), QStringLiteral("阿明"));
    }
}

TEST_F(HooksTest, FollowerRefreshWithoutANewTokenAnswersThePlatformsRefusal) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("stored"));
    weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("oABC"), QStringLiteral("阿明"));
    weChat().issueToken(QStringLiteral("gh_1")); // "stored" is refused: 40001
    // The relay's GetToken reply gives no new token, so the refusal is the final answer.
    relay().script(QStringLiteral("GetToken"), StandinReply::json("{\"status\":\"1\"}"));

    const QString result = gedit(QStringLiteral("oABC"), QStringLiteral("1"));
    EXPECT_TRUE(result.contains(QStringLiteral("40001"))) << result.toStdString();
    // With no new token, no second user/info request is made. WxMyFg keeps "stored", and no
    // follower row is written.
    EXPECT_EQ(requestsTo(QStringLiteral("/cgi-bin/user/info")).size(), 1); // not asked again
    EXPECT_EQ(relay().count(QStringLiteral("GetToken")), 1);
    EXPECT_EQ(scalar("select FWxCode from WxMyFg"), QStringLiteral("stored"));
    EXPECT_EQ(scalar("select count(*) from WxMyFenSi"), QStringLiteral("0"));
}

TEST_F(HooksTest, FollowerRefreshStoresPlaceholdersForFailingProfiles) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    // Unknown openid: 40003, stored only when the console asks to load.
    EXPECT_EQ(gedit(QStringLiteral("oUnknown"), QStringLiteral("0")), QString());
    EXPECT_EQ(scalar("select count(*) from WxMyFenSi"), QStringLiteral("0"));
    gedit(QStringLiteral("oUnknown"), QStringLiteral("1"));
    EXPECT_EQ(scalar("select FSnickname from WxMyFenSi where FSopenid='oUnknown'"),
              QStringLiteral("oUnknown[无效openid]"));
    // 48001: stored even without loading.
    weChat().script(WeChatStandin::UserInfo, StandinReply::json("{\"errcode\":48001}"));
    EXPECT_EQ(gedit(QStringLiteral("oXYZ123"), QStringLiteral("0")), QString());
    EXPECT_EQ(scalar("select FSnickname from WxMyFenSi where FSopenid='oXYZ123'"), QStringLiteral("未知粉丝123"));
}

TEST_F(HooksTest, StoringAMessageWithIsloadTellsTheRelayItWasRead) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("o1"));
    const QString request = QStringLiteral("{Wxuserid:'u1',Wxn:'gh_1',Wxopenid:'o1',Iid:'7',"
                                           "Wxaddtime:'2026-12-12 10:00:00',isload:'%1'}");
    WeChatMessageStore chats(m_db, m_services.get());
    // isload "0" sends no read mark. isload "1" sends one mark, made of the openid and the
    // account.
    chats.run(QStringLiteral("add"), json(request.arg(QStringLiteral("0"))), QStringLiteral("<p>a</p>"));
    EXPECT_TRUE(relay().readMarks().isEmpty());
    chats.run(QStringLiteral("add"), json(request.arg(QStringLiteral("1"))), QStringLiteral("<p>b</p>"));
    EXPECT_EQ(relay().readMarks(), (QList<QPair<QString, QString>>{{QStringLiteral("o1"), QStringLiteral("gh_1")}}));
}

TEST_F(HooksTest, VisitorSynchronisationWithEmptyAndMissingLists) {
    addAccount(QStringLiteral("12"), QStringLiteral("u1"), QStringLiteral("gh_1"), QString());
    const QString request = QStringLiteral("{Wxuserid:'u1',Iid:'7',num:'20',pgsize:'1',tm:'600'}");
    auto startWithOneVisitor = [&] {
        m_db.execute("delete from WbTalker");
        m_db.execute("delete from WbFk");
        // One visitor and one online record for u1, so each case shows which table was cleared.
        m_db.execute("insert into WbTalker(a,b,c,g,MC,MI) values(1,1,'k1','2026-12-12 09:00:00','u1',7)");
        m_db.execute("insert into WbFk(a,d,p,q,MC,MI) values(1,'k1','2026-12-12 09:00:00','1','u1',7)");
    };

    // Four empty lists: the user's visitors and online records are cleared.
    startWithOneVisitor();
    // All four lists are present and empty, so both tables are emptied. The relay is asked with
    // the account id 12 that was given to addAccount.
    relay().setTalkerInfo(QStringLiteral("u1"), "{\"TalkerList\":[],\"Chatslist\":[],\"datalist\":[],\"Tellist\":[]}");
    EXPECT_EQ(VisitorStore(m_db, m_services.get()).run(QStringLiteral("TBFK"), json(request), QString()), QString());
    EXPECT_EQ(scalar("select count(*) from WbTalker"), QStringLiteral("0"));
    EXPECT_EQ(scalar("select count(*) from WbFk"), QStringLiteral("0"));
    EXPECT_EQ(relay().lastTalkerIds(), QStringLiteral("12"));

    // Chatslist missing: visitors rebuilt, online records left, empty answer.
    startWithOneVisitor();
    // Chatslist is missing, so TalkerList replaces k1 with k5 in WbTalker, WbFk keeps its row, and
    // the answer is empty.
    relay().setTalkerInfo(QStringLiteral("u1"),
                          "{\"TalkerList\":[{\"a\":5,\"b\":6,\"c\":\"k5\",\"d\":\"\",\"e\":0,\"f\":\"访客5\","
                          "\"g\":\"2026-12-12 14:03:00\"}],\"datalist\":[],\"Tellist\":[]}");
    EXPECT_EQ(VisitorStore(m_db, m_services.get()).run(QStringLiteral("TBFK"), json(request), QString()), QString());
    EXPECT_EQ(column("select c from WbTalker"), (QStringList{"k5"}));
    EXPECT_EQ(scalar("select count(*) from WbFk"), QStringLiteral("1"));

    // The online-visitor synchronisation goes on past missing lists.
    startWithOneVisitor();
    // With only datalist present, the online-visitor store still clears WbFk.
    relay().setTalkerInfo(QStringLiteral("u1"), "{\"datalist\":[]}");
    OnlineVisitorStore(m_db, m_services.get()).run(QStringLiteral("TBFK"), json(request), QString());
    EXPECT_EQ(scalar("select count(*) from WbFk"), QStringLiteral("0"));

    // No reply: nothing changes.
    startWithOneVisitor();
    // With GetTalkerInfo replies dropped, the store answers empty and WbTalker keeps its visitor.
    relay().script(QStringLiteral("GetTalkerInfo"), StandinReply::dropped(), 2);
    EXPECT_EQ(VisitorStore(m_db, m_services.get()).run(QStringLiteral("TBFK"), json(request), QString()), QString());
    EXPECT_EQ(scalar("select count(*) from WbTalker"), QStringLiteral("1"));
}

TEST_F(HooksTest, ReachabilityProbeAsksWithoutToken) {
    // The probe makes one /cgi-bin/user/get request, with an empty access_token and an rd
    // parameter.
    EXPECT_TRUE(m_services->isWeChatReachable());
    const auto probes = requestsTo(QStringLiteral("/cgi-bin/user/get"));
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0].query(QStringLiteral("access_token")), QString());
    EXPECT_TRUE(probes[0].hasQuery(QStringLiteral("rd")));

    ServiceConfig unreachable = m_config;
    // Nothing listens on port 1 of the loopback address, so the probe must report the API as
    // unreachable.
    unreachable.weChatApi = QStringLiteral("http://127.0.0.1:1");
    EXPECT_FALSE(RemoteServices(unreachable, 5000).isWeChatReachable());
}

TEST_F(HooksTest, OneServicesObjectServesSeveralWorkersAtOnce) {
    // Two accounts, each with its own token and 300 followers under a distinct openid prefix.
    for (const QString& n : {QStringLiteral("gh_1"), QStringLiteral("gh_2")}) {
        addAccount(n == QLatin1String("gh_1") ? QStringLiteral("5") : QStringLiteral("6"), QStringLiteral("u1"), n,
                   QStringLiteral("T-") + n);
        weChat().setToken(n, QStringLiteral("T-") + n);
        weChat().addFollowers(n, 300, n + QStringLiteral("-o"));
    }
    QString results[2];
    QList<QThread*> workers;
    for (int i = 0; i < 2; ++i) {
        // Each thread opens its own Database on the fixture's directory and shares only
        // m_services. Each thread writes its answer to its own slot.
        workers.append(QThread::create([this, i, &results] {
            Database db;
            db.openProgramDatabase(dir());
            const QString request =
                QStringLiteral("{Act:'TBNOpenid',JData:\"{Wxuserid:'u1',Iid:'7',Wxn:'gh_%1'}\"}").arg(i + 1);
            results[i] = m_services->synchronise(QStringLiteral("TBNOpenid"), json(request), db);
        }));
        workers.last()->start();
    }
    for (QThread* w : workers) {
        // Every thread is joined before the results are read. The threads come from
        // QThread::create and are deleted here.
        w->wait();
        delete w;
    }
    EXPECT_EQ(results[0], QStringLiteral("0"));
    EXPECT_EQ(results[1], QStringLiteral("0"));
    // Grouped by account: each account must get exactly its 300 followers, with none lost or mixed
    // up between the threads.
    EXPECT_EQ(column("select FSBgFg||'|'||count(*) from WxMyFenSi group by FSBgFg order by FSBgFg"),
              (QStringList{"gh_1|300", "gh_2|300"}));
}
