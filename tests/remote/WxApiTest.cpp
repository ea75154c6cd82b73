#include "RemoteFixture.h"

#include "core/TextCodecs.h"
#include "remote/VisitorInfoClient.h"
#include "remote/WeChatApiClient.h"

#include <QFile>

using namespace movari;
using namespace movari::standins;

using WeChatApiClientTest = RemoteFixture;

// The batch body holds one user_list entry per comma-separated openid, in the given order, each
// with lang zh_CN. The body is compared byte for byte, so the spacing in the expected JSON
// matters.
TEST_F(WeChatApiClientTest, BatchBodyHoldsOneItemPerOpenidInOrder) {
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
    WeChatApiClient api(m_db, m_config, *m_http);
    const struct {
        const char* ids;
        const char* body;
    } cases[] = {
        {"a", R"({"user_list": [{"openid":"a","lang":"zh_CN"}]})"},
        {"a,b,c",
         R"({"user_list": [{"openid":"a","lang":"zh_CN"},{"openid":"b","lang":"zh_CN"},{"openid":"c","lang":"zh_CN"}]})"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the single-request assertion below sees only this case's
        // post.
        server().clearRequests();
        const QString reply = api.batchProfiles(api.batchProfileUrl(QStringLiteral("T1")), QString::fromLatin1(c.ids));
        EXPECT_TRUE(reply.contains(QLatin1String("user_info_list"))) << reply.toStdString();
        const auto sent = requestsTo(QStringLiteral("/cgi-bin/user/info/batchget"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].body, QByteArray(c.body));
        // The token given to batchProfileUrl travels as the access_token query. An rd parameter
        // must also be present, but its value is not checked.
        EXPECT_EQ(sent[0].query(QStringLiteral("access_token")), QStringLiteral("T1"));
        EXPECT_TRUE(sent[0].hasQuery(QStringLiteral("rd")));
    }
}

// With no WxMyFg row for gh_1, newToken returns an empty string before making any request.
TEST_F(WeChatApiClientTest, TokenRequestNeedsTheAccountRow) {
    WeChatApiClient api(m_db, m_config, *m_http);
    EXPECT_EQ(api.newToken(QStringLiteral("gh_1"), QStringLiteral("u1"), QStringLiteral("7")), QString());
    EXPECT_EQ(server().requestCount(), 0);

    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QString());
    const QString reply = api.newToken(QStringLiteral("gh_1"), QStringLiteral("u1"), QStringLiteral("7"));
    EXPECT_EQ(WeChatApiClient::tokenOf(reply), weChat().currentToken(QStringLiteral("gh_1")));
    const auto sent = requestsTo(QStringLiteral("/Wx_info.ashx"));
    ASSERT_EQ(sent.size(), 1);
    // The relay target's parameters come in a fixed order: a is the user, b the configured token
    // code, c the command GetToken and d the account. Only the prefix up to rd= is compared.
    const QByteArray prefix = "/Wx_info.ashx?a=u1&b=" + m_config.tokenCode.toLatin1() + "&c=GetToken&d=gh_1&rd=";
    EXPECT_TRUE(sent[0].target.startsWith(prefix)) << sent[0].target.toStdString();
}

// Two rows share gh_1 (agents 7 and 8). The gh_2 row is a control that must keep its own token.
TEST_F(WeChatApiClientTest, RenewTokenReachesEveryAgentRowOfTheAccount) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("old"), 7);
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("old"), 8);
    addAccount(QStringLiteral("6"), QStringLiteral("u1"), QStringLiteral("gh_2"), QStringLiteral("other"), 7);
    WeChatApiClient api(m_db, m_config, *m_http);
    api.renewToken(QStringLiteral("gh_1"), QStringLiteral("u1"), QStringLiteral("7"));
    const QString fresh = weChat().currentToken(QStringLiteral("gh_1"));
    ASSERT_FALSE(fresh.isEmpty());
    // Ordering by MI keeps the expected list stable. Both gh_1 rows receive the fresh token,
    // although renewToken was called for agent 7 only.
    EXPECT_EQ(column("select FWxCode from WxMyFg where Fn='gh_1' order by MI"), (QStringList{fresh, fresh}));
    EXPECT_EQ(scalar("select FWxCode from WxMyFg where Fn='gh_2'"), QStringLiteral("other"));

    // A reply without a token leaves the stored one.
    relay().script(QStringLiteral("GetToken"), StandinReply::json("{\"errcode\":1}"));
    // The relay is now scripted to answer GetToken with errcode 1 and no token, so the stored
    // value must stay the one from the first renewal.
    api.renewToken(QStringLiteral("gh_1"), QStringLiteral("u1"), QStringLiteral("7"));
    EXPECT_EQ(scalar("select FWxCode from WxMyFg where Fn='gh_1' and MI=7"), fresh);
}

TEST_F(WeChatApiClientTest, RenewRequestTokenAsksForWxuseridAndStoresUnderUserid) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("old"));
    WeChatApiClient api(m_db, m_config, *m_http);
    const QString token = api.renewRequestToken(json(QStringLiteral("{n:'gh_1',Wxuserid:'u1',userid:'u1',Iid:'7'}")));
    EXPECT_EQ(token, weChat().currentToken(QStringLiteral("gh_1")));
    EXPECT_EQ(scalar("select FWxCode from WxMyFg where Fn='gh_1'"), token);
    // The relay's token also counts when it sits in a "data" member.
    EXPECT_EQ(WeChatApiClient::tokenOf(QStringLiteral("{\"data\":{\"access_token\":\"X\"}}")), QStringLiteral("X"));
    // Input that does not parse gives an empty token rather than an error.
    EXPECT_EQ(WeChatApiClient::tokenOf(QStringLiteral("not json")), QString());
}

// The stored token is empty, so uploadImage returns empty without sending anything, even though
// the file path does not exist.
TEST_F(WeChatApiClientTest, MediaUploadWithoutTokenSendsNothing) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QString());
    WeChatApiClient api(m_db, m_config, *m_http);
    EXPECT_EQ(api.uploadImage(json(QStringLiteral("{userid:'u1',n:'gh_1',Iid:'7',Wxuserid:'u1'}")),
                              QStringLiteral("/nonexistent.jpg")),
              QString());
    EXPECT_EQ(server().requestCount(), 0);
}

TEST_F(WeChatApiClientTest, MediaUploadRetriesOnceAfterTokenRefresh) {
    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("stale"));
    weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("current"));
    const QString picture = path(QStringLiteral("\\shot.jpg"));
    // The length 11 is the four escaped bytes plus the seven letters of picture.
    writeBytes(QStringLiteral("\\shot.jpg"), QByteArray("\xFF\xD8\xFF\xE0picture", 11));
    WeChatApiClient api(m_db, m_config, *m_http);
    const QString reply =
        api.uploadImage(json(QStringLiteral("{userid:'u1',n:'gh_1',Iid:'7',Wxuserid:'u1'}")), picture);
    EXPECT_TRUE(reply.contains(QLatin1String("media_id"))) << reply.toStdString();

    const auto uploads = requestsTo(QStringLiteral("/cgi-bin/media/upload"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].query(QStringLiteral("access_token")), QStringLiteral("stale"));
    const QString fresh = weChat().currentToken(QStringLiteral("gh_1"));
    EXPECT_EQ(uploads[1].query(QStringLiteral("access_token")), fresh);
    EXPECT_EQ(uploads[1].query(QStringLiteral("type")), QStringLiteral("image"));
    // Unlike the batch request, the upload carries no rd parameter.
    EXPECT_FALSE(uploads[1].hasQuery(QStringLiteral("rd")));
    EXPECT_EQ(scalar("select FWxCode from WxMyFg where Fn='gh_1'"), fresh);
    const QByteArray body = uploads[1].body;
    // The multipart body has a form field named Test with value 123456. Its file part names the
    // field filename, gives the encoded local path as the file name and declares image/pjpeg.
    EXPECT_TRUE(body.contains("name=\"Test\"\r\n\r\n123456\r\n"));
    const QByteArray filePart = "name=\"filename\"; filename=\"" + QFile::encodeName(picture) +
                                "\"\r\nContent-Type: image/pjpeg\r\n\r\n\xFF\xD8\xFF\xE0picture\r\n";
    EXPECT_TRUE(body.contains(filePart));

    // "40001" inside another number also refreshes, and a second failure is not retried again.
    server().clearRequests();
    weChat().script(WeChatStandin::MediaUpload, StandinReply::json("{\"errcode\":1400012}"), 2);
    EXPECT_EQ(api.uploadImage(json(QStringLiteral("{userid:'u1',n:'gh_1',Iid:'7',Wxuserid:'u1'}")), picture),
              QStringLiteral("{\"errcode\":1400012}"));
    EXPECT_EQ(requestsTo(QStringLiteral("/cgi-bin/media/upload")).size(), 2);
    // Exactly one token request reaches the relay between the two uploads.
    EXPECT_EQ(requestsTo(QStringLiteral("/Wx_info.ashx")).size(), 1);
}

// Without an account row, unreadFollowers and markRead both return empty and no request goes out.
TEST_F(WeChatApiClientTest, RelayReadsAreScrambledAndNeedTheAccountRow) {
    WeChatApiClient api(m_db, m_config, *m_http);
    const JsonValue request = json(QStringLiteral("{Wxuserid:'u1',Wxn:'gh_1',Iid:'7',Wxopenid:'o1'}"));
    EXPECT_EQ(api.unreadFollowers(request), QString());
    EXPECT_EQ(api.markRead(request), QString());
    EXPECT_EQ(server().requestCount(), 0);

    addAccount(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("gh_1"), QStringLiteral("T"));
    relay().addUnread(QStringLiteral("u1"),
                      {QStringLiteral("gh_1"), QStringLiteral("o1"), QStringLiteral("2026-12-12 10:00:00"),
                       QStringLiteral("<p>hi</p>"), QStringLiteral("2026-12-12 10:00:00")});
    EXPECT_TRUE(api.unreadMessages(request).contains(QLatin1String("<p>hi</p>")));
    api.markRead(request);
    // The relay records the mark as an (openid, account) pair.
    EXPECT_EQ(relay().readMarks(), (QList<QPair<QString, QString>>{{QStringLiteral("o1"), QStringLiteral("gh_1")}}));
    const auto marks = requestsTo(QStringLiteral("/m/WxJk.ashx"));
    ASSERT_EQ(marks.size(), 1);
    // User, agent and command are XorHex-encoded with the relay key, while the openid and account
    // go out plain in d and e.
    const QByteArray expected = "/m/WxJk.ashx?a=" + XorHex(QStringLiteral("u1"), m_config.relayKey).toLatin1() +
                                "&b=" + XorHex(QStringLiteral("7"), m_config.relayKey).toLatin1() +
                                "&c=" + XorHex(QStringLiteral("GYdWx"), m_config.relayKey).toLatin1() +
                                "&d=o1&e=gh_1&rd=";
    EXPECT_TRUE(marks[0].target.startsWith(expected)) << marks[0].target.toStdString();
}

TEST_F(WeChatApiClientTest, TalkerInfoListsEveryAccountIdWithTheFirstRowsServer) {
    VisitorInfoClient fk(m_db, m_config, *m_http);
    EXPECT_EQ(fk.visitorInfo(json(QStringLiteral("{Wxuserid:'u1',Iid:'7'}"))), QString());
    EXPECT_EQ(server().requestCount(), 0);

    addAccount(QStringLiteral("12"), QStringLiteral("u1"), QStringLiteral("gh_1"), QString());
    addAccount(QStringLiteral("15"), QStringLiteral("u1"), QStringLiteral("gh_2"), QString(), 7,
               QStringLiteral("http://127.0.0.1:1"));
    addAccount(QStringLiteral("16"), QStringLiteral("u1"), QStringLiteral("gh_3"), QString(), 8);
    const QString reply = fk.visitorInfo(json(QStringLiteral("{Wxuserid:'u1',Iid:'7'}")));
    EXPECT_TRUE(reply.contains(QLatin1String("TalkerList"))) << reply.toStdString();
    EXPECT_EQ(relay().lastTalkerIds(), QStringLiteral("12,15"));
    const auto sent = requestsTo(QStringLiteral("/FkInfo.ashx"));
    ASSERT_EQ(sent.size(), 1);
    // The command name is XorHex-encoded in c, as it is for the relay reads.
    EXPECT_EQ(sent[0].query(QStringLiteral("c")), XorHex(QStringLiteral("GetTalkerInfo"), m_config.relayKey));
}
