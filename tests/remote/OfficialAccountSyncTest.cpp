/*
 * Drives OfficialAccountSync.run with request texts for several acts, against the fixture's
 * database and local servers. Each test then checks the returned text, the stored rows and the
 * requests the servers received. TongBu stores the relay's account list and deletes accounts
 * missing from SFglist. TBNOpenid pages through the follower list, fetches profiles for new ids in
 * batches, marks stored followers missing from a complete list as unsubscribed, and then fetches
 * unread messages. A run returns 0 on success, or a stage name, a bar and a code when it stops
 * early.
 */
#include "RemoteFixture.h"

#include "remote/OfficialAccountSync.h"
#include "remote/WeChatApiClient.h"

using namespace movari;
using namespace movari::standins;

namespace {

QString tbnRequest(const QString& n = QStringLiteral("gh_1")) {
    // The JData value is JSON text held inside a string, with single-quoted values.
    return QStringLiteral("{Tname:'VBTongBu',Act:'TBNOpenid',JData:\"{Wxuserid:'u1',Iid:'7',Wxn:'%1'}\"}").arg(n);
}

} // namespace

class OfficialAccountSyncTest : public RemoteFixture {
protected:
    QString run(const QString& act, const QString& requestText) {
        // Each call builds a new sync object, so the counters cover that run alone. They are
        // copied out before the object is destroyed.
        OfficialAccountSync sync(m_db, m_config, *m_http);
        const QString result = sync.run(act, json(requestText));
        m_counters = sync.counters();
        return result;
    }
    QString tbn(const QString& n = QStringLiteral("gh_1")) { return run(QStringLiteral("TBNOpenid"), tbnRequest(n)); }
    QStringList following() {
        // following() selects rows with FStypes 0 and unsubscribed() rows with FStypes 1. Both
        // return openids in the order the rows were inserted.
        return column("select FSopenid from WxMyFenSi where FStypes=0 and FSBgFg='gh_1' order by FSid");
    }
    QStringList unsubscribed() {
        return column("select FSopenid from WxMyFenSi where FStypes=1 and FSBgFg='gh_1' order by FSid");
    }
    OfficialAccountSync::Counters m_counters;
};

TEST_F(OfficialAccountSyncTest, AccountListIsStoredAndAccountsNoLongerKeptAreRemoved) {
    addAccount(QStringLiteral("3"), QStringLiteral("u1"), QStringLiteral("gh_old"), QStringLiteral("x"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_old"), QStringLiteral("o-old"));
    relay().addAccount(QStringLiteral("u1"),
                       {QStringLiteral("5"), QStringLiteral("gh_1"), QStringLiteral("一号"), QStringLiteral("wx_one")});
    relay().addAccount(QStringLiteral("u1"),
                       {QStringLiteral("9"), QStringLiteral("gh_2"), QStringLiteral("二号"), QStringLiteral("wx_two")});
    // Only gh_1 gets a token from the platform server, so gh_2's stored FWxCode stays empty.
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    const QString request =
        QStringLiteral("{Act:'TongBu',JData:\"{Surl:'%1',Wxuserid:'u1',Iid:'7',SFglist:'5,9'}\"}").arg(base());
    EXPECT_EQ(run(QStringLiteral("TongBu"), request), QStringLiteral("0"));
    EXPECT_EQ(column("select Fn||'|'||Fid||'|'||Fstyle_name||'|'||FWxCode||'|'||FMVServer||'|'||FWxZh||'|'||"
                     "FWxAppSecret from WxMyFg order by Fid"),
              (QStringList{QStringLiteral("gh_1|5|一号|T1|") + base() + QStringLiteral("|wx_one|"),
                           QStringLiteral("gh_2|9|二号||") + base() + QStringLiteral("|wx_two|")}));
    // Dropping gh_old, which is not in SFglist, also removed its follower row.
    EXPECT_EQ(scalar("select count(*) from WxMyFenSi"), QStringLiteral("0"));
}

TEST_F(OfficialAccountSyncTest, AccountRemovalRunsEvenWhenTheRelayIsUnreachable) {
    addAccount(QStringLiteral("3"), QStringLiteral("u1"), QStringLiteral("gh_old"), QStringLiteral("x"));
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("x"));
    const QString request =
        QStringLiteral("{JData:\"{Surl:'http://127.0.0.1:1',Wxuserid:'u1',Iid:'7',SFglist:'%1'}\"}");
    // An empty SFglist removes nothing, while a list of 5 keeps only Fid 5. Removal happens even
    // though nothing answers on port 1.
    EXPECT_EQ(run(QStringLiteral("TongBu"), request.arg(QString())), QStringLiteral("0"));
    EXPECT_EQ(column("select Fn from WxMyFg order by Fid"), (QStringList{"gh_old", "gh_1"}));
    EXPECT_EQ(run(QStringLiteral("TongBu"), request.arg(QStringLiteral("5"))), QStringLiteral("0"));
    EXPECT_EQ(column("select Fn from WxMyFg order by Fid"), (QStringList{"gh_1"}));
}

TEST_F(OfficialAccountSyncTest, AccountsWithTokensAreSummarised) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    addAccount(QStringLiteral("6"), QStringLiteral("u1"), QStringLiteral("gh_2"), QStringLiteral("T2"));
    addAccount(QStringLiteral("7"), QStringLiteral("u1"), QStringLiteral("gh_3"), QString());
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("first"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("newest"));
    // gh_3 has no token and is left out. OpId is newest, not first, and it is empty for gh_2,
    // which has no stored followers. The objects are joined by commas without enclosing brackets.
    EXPECT_EQ(run(QStringLiteral("TBuWxUse"), QStringLiteral("{JData:\"{Wxuserid:'u1',Iid:'7'}\"}")),
              QStringLiteral("{\"OpId\":\"newest\",\"Sname\":\"号gh_1\",\"Wxn\":\"gh_1\",\"pId\":\"\",\"pSe\":\"\","
                             "\"FWxZh\":\"zh_gh_1\",\"num\":1},"
                             "{\"OpId\":\"\",\"Sname\":\"号gh_2\",\"Wxn\":\"gh_2\",\"pId\":\"\",\"pSe\":\"\","
                             "\"FWxZh\":\"zh_gh_2\",\"num\":1}"));
}

TEST_F(OfficialAccountSyncTest, MissingAccountOrTokenEndsWithoutRequests) {
    // With no account row the run stops at the MyFg stage. With an account but no token it stops
    // at the token stage. In both cases no request is sent.
    EXPECT_EQ(tbn(), QStringLiteral("MyFg|0"));
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QString());
    EXPECT_EQ(tbn(), QStringLiteral("token|0"));
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_EQ(run(QStringLiteral("Other"), tbnRequest()), QString());
}

TEST_F(OfficialAccountSyncTest, NewFollowersAreStoredAndMissingOnesMarked) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("a"));
    // b is stored as unsubscribed but the platform still lists it. The run must turn it back to
    // following without fetching its profile again.
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("b"), 1);
    weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("b"), QStringLiteral("B"));
    weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("c"), QStringLiteral("小C"));

    EXPECT_EQ(tbn(), QStringLiteral("0"));
    EXPECT_EQ(following(), (QStringList{"b", "c"}));
    EXPECT_EQ(unsubscribed(), (QStringList{"a"}));
    // The nickname, sex and city come from the profile the platform server returned for c.
    EXPECT_EQ(scalar("select FSnickname||'|'||FSsex||'|'||FScity||'|'||FSmvkf||'|'||MI from WxMyFenSi "
                     "where FSopenid='c'"),
              QStringLiteral("小C|2|广州|7|7"));
    // Only the new id was asked for, then the unread messages.
    const auto batches = requestsTo(QStringLiteral("/cgi-bin/user/info/batchget"));
    ASSERT_EQ(batches.size(), 1);
    // The batch body asks only for c, the one id not already stored.
    EXPECT_EQ(batches[0].body, QByteArray(R"({"user_list": [{"openid":"c","lang":"zh_CN"}]})"));
    EXPECT_EQ(relay().count(QStringLiteral("GetPcWxFs")), 1);

    // All stored now: no batch request.
    server().clearRequests();
    EXPECT_EQ(tbn(), QStringLiteral("0"));
    EXPECT_TRUE(requestsTo(QStringLiteral("/cgi-bin/user/info/batchget")).isEmpty());
}

TEST_F(OfficialAccountSyncTest, EveryPageIsReadAndProfilesAreAskedForInBatchesOfHundred) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().addFollowers(QStringLiteral("gh_1"), 25050, QStringLiteral("o"));
    // A follower that is on the last page only must not be marked as gone.
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("o25050"));

    EXPECT_EQ(tbn(), QStringLiteral("0"));
    // 25050 ids at 10000 per page take three list requests, and the last page holds 5050 ids.
    EXPECT_EQ(weChat().count(WeChatStandin::UserGet), 3);
    EXPECT_EQ(m_counters.listPages, 3);
    // o25050 is already stored, so 25049 new ids go out in batches of at most 100. That is 250
    // full batches plus one batch of 49, 251 in all.
    EXPECT_EQ(weChat().count(WeChatStandin::BatchGet), 251);
    EXPECT_EQ(weChat().largestBatch(), 100);
    EXPECT_EQ(scalar("select count(*) from WxMyFenSi where FStypes=0"), QStringLiteral("25050"));
    EXPECT_EQ(scalar("select count(*) from WxMyFenSi where FStypes=1"), QStringLiteral("0"));
    const auto pages = requestsTo(QStringLiteral("/cgi-bin/user/get"));
    ASSERT_EQ(pages.size(), 3);
    // The first request has no next_openid. Each later request passes the last id of the page
    // before it.
    EXPECT_EQ(pages[0].query(QStringLiteral("next_openid")), QString());
    EXPECT_EQ(pages[1].query(QStringLiteral("next_openid")), QStringLiteral("o10000"));
    EXPECT_EQ(pages[2].query(QStringLiteral("next_openid")), QStringLiteral("o20000"));
}

TEST_F(OfficialAccountSyncTest, ListThatBreaksOffIsNotUsedToMarkFollowers) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().addFollowers(QStringLiteral("gh_1"), 10005, QStringLiteral("o"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("o10003"));
    // First page served, second page dropped (twice: Qt sends a GET again once).
    QString firstPage;
    {
        // A separate client reads a genuine first page so it can be replayed by script. Its
        // requests are cleared afterwards so they do not count.
        HttpClient probe(5000);
        WeChatApiClient api(m_db, m_config, probe);
        firstPage = api.followerList(api.followerListUrl(QStringLiteral("T1")));
    }
    server().clearRequests();
    weChat().script(WeChatStandin::UserGet, StandinReply::json(firstPage.toUtf8()));
    weChat().script(WeChatStandin::UserGet, StandinReply::dropped(), 2);

    EXPECT_EQ(tbn(), QStringLiteral("0"));
    // o10003 is missing only because page two never arrived, so nothing may be marked as gone. No
    // profiles are fetched from the partial list, yet unread messages are still fetched.
    EXPECT_EQ(unsubscribed(), QStringList());
    EXPECT_TRUE(requestsTo(QStringLiteral("/cgi-bin/user/info/batchget")).isEmpty());
    EXPECT_EQ(relay().count(QStringLiteral("GetPcWxFs")), 1);
}

TEST_F(OfficialAccountSyncTest, PlatformCodesDecideTheResult) {
    struct Case {
        const char* name;
        QString endpoint;
        QByteArray reply;
        QString result;
        bool tokenRefreshed;
        bool unreadFetched;
        // status defaults to 200; only the 500 case sets it.
        int status = 200;
    };
    const Case cases[] = {
        {"48001 skips followers", WeChatStandin::UserGet, "{\"errcode\":48001,\"errmsg\":\"api unauthorized\"}",
         QStringLiteral("0"), false, true},
        {"40001 on the list", WeChatStandin::UserGet, "{\"errcode\":40001,\"errmsg\":\"invalid credential\"}",
         QStringLiteral("WxOpenidList|40001"), true, false},
        {"42001 on the list", WeChatStandin::UserGet, "{\"errcode\": 42001 }", QStringLiteral("WxOpenidList|42001"),
         true, false},
        {"error on the batch", WeChatStandin::BatchGet, "{\"errcode\":40003}", QStringLiteral("WxKhlistinfo|40003"),
         true, false},
        {"empty list reply", WeChatStandin::UserGet, "", QStringLiteral("0"), false, true},
        {"500 reply", WeChatStandin::UserGet, "<html>server error</html>", QStringLiteral("0"), false, true, 500},
        {"list without data", WeChatStandin::UserGet, "{\"total\":0,\"count\":0,\"next_openid\":\"\"}",
         QStringLiteral("0"), false, true},
    };
    for (const Case& c : cases) {
        // The account, a stored follower and the platform's token are set again on each pass, so
        // one case's stored rows cannot carry into the next.
        m_db.execute("delete from WxMyFg");
        m_db.execute("delete from WxMyFenSi");
        addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
        addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("gone"));
        weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
        weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("new1"), QStringLiteral("N"));
        weChat().script(c.endpoint, StandinReply::json(c.reply, c.status));
        // Unread fetches are counted as a difference because the relay's count keeps growing
        // across passes.
        const int unreadBefore = relay().count(QStringLiteral("GetPcWxFs"));

        EXPECT_EQ(tbn(), c.result) << c.name;
        const QString stored = scalar("select FWxCode from WxMyFg where Fn='gh_1'");
        // A changed FWxCode means the run fetched a new token after the error code. In that case
        // it must equal the platform server's current token.
        EXPECT_EQ(stored != QLatin1String("T1"), c.tokenRefreshed) << c.name;
        if (c.tokenRefreshed) {
            EXPECT_EQ(stored, weChat().currentToken(QStringLiteral("gh_1"))) << c.name;
        }
        EXPECT_EQ(relay().count(QStringLiteral("GetPcWxFs")) - unreadBefore, c.unreadFetched ? 1 : 0) << c.name;
        // new1 is never stored. In every case the list was skipped, failed, was empty or unusable,
        // or the profile batch failed.
        EXPECT_EQ(scalar("select count(*) from WxMyFenSi where FSopenid='new1'"), QStringLiteral("0")) << c.name;
    }
}

TEST_F(OfficialAccountSyncTest, UnreadMessagesMarkFollowersAndReplaceTheDaysContent) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("a"), QStringLiteral("A"));
    weChat().addFollower(QStringLiteral("gh_1"), QStringLiteral("b"), QStringLiteral("B"));
    addFollower(QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("b"));
    // Setting b's flag to 1 first shows that the run clears the flag for followers with no unread
    // message.
    m_db.execute("update WxMyFenSi set FSLMsgState=1");
    relay().addUnread(QStringLiteral("u1"),
                      {QStringLiteral("gh_1"), QStringLiteral("a"), QStringLiteral("2026-12-12 10:21:00"),
                       QStringLiteral("<p>你好</p>"), QStringLiteral("2026-12-12 10:21:00")});

    EXPECT_EQ(tbn(), QStringLiteral("0"));
    // a has an unread message, so it ends with flag 1, its FSdhtime set to the message time, and
    // the content stored in WxMyChats.
    EXPECT_EQ(column("select FSopenid||'|'||FSLMsgState from WxMyFenSi order by FSopenid"),
              (QStringList{"a|1", "b|0"}));
    EXPECT_EQ(scalar("select FSdhtime from WxMyFenSi where FSopenid='a'"), QStringLiteral("2026-12-12 10:21:00"));
    EXPECT_EQ(column("select openid||'|'||content from WxMyChats"), (QStringList{QStringLiteral("a|<p>你好</p>")}));
}

TEST_F(OfficialAccountSyncTest, UnreadListForTheConsoleIsPassedOnUnread) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T1"));
    relay().script(QStringLiteral("GetWdWxChats"), StandinReply::json("{\"Wxdatalist\":[{\"x\":'raw'}]}"));
    // The relay's reply comes back unchanged, single quotes included, so it is neither parsed nor
    // rewritten.
    EXPECT_EQ(run(QStringLiteral("GetWdWxChats"), QStringLiteral("{JData:\"{Wxuserid:'u1',Iid:'7',Wxn:'gh_1'}\"}")),
              QStringLiteral("{\"Wxdatalist\":[{\"x\":'raw'}]}"));
}
