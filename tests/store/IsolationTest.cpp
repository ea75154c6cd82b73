/*
 * Every store's lists and lookups are checked to return rows of the requesting user and agent
 * only, and SQL fragments placed in request members must neither widen an answer nor change data.
 * SetUp writes one row through each store for each of three owners and puts a "user-agent" tag in
 * a text column. A result leaks when it contains another owner's tag. The second test sends each
 * payload through every request and compares a row snapshot of all seven tables before and after,
 * so both the answers and the stored data are checked.
 */
#include "StoreFixture.h"

#include "store/CallRecordStore.h"
#include "store/FollowerStore.h"
#include "store/OfficialAccountStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorChatStore.h"
#include "store/VisitorStore.h"
#include "store/WeChatMessageStore.h"

#include <functional>

using namespace movari;

// Rows of two agents of one user and of a second user, stored through the
// record classes: every list shows only its owner's rows, and request members
// that try to rewrite the statements change and reveal nothing.
class IsolationTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // All owners share openid o1, account gh1 and visitor key k1, so only the user and agent
        // columns tell their rows apart; a filter that dropped either would mix owners.
        for (const auto& [user, agent] : owners) {
            const QString who = "Wxuserid:'" + user + "',Iid:'" + agent + "'";
            const QString tag = user + "-" + agent;
            OfficialAccountStore(db).storeAccount(json("{Wxid:'1',Wxuserid:'" + user + "',Wxn:'gh1',Wxstyle_name:'" +
                                                       tag + "',WxCode:'tok-" + tag + "',WxServer:'',WxZh:'',MI:'" +
                                                       agent + "'}"));
            FollowerStore(db).addFollower(json("{userid:'" + user + "',n:'gh1',openid:'o1',Iid:'" + agent +
                                               "',nickname:'" + tag + "',remark:'" + tag + "'}"));
            WeChatMessageStore(db).run("add",
                                       json("{" + who +
                                            ",Wxn:'gh1',Wxopenid:'o1',Wxaddtime:'2016-05-06',"
                                            "isload:'0'}"),
                                       "chat " + tag);
            VisitorStore(db).run(
                "add", json("{" + who + ",a:'1',b:'1',c:'k1',d:'',e:'0',f:'" + tag + "',g:'2016-05-06 11:00:00'}"),
                QString());
            OnlineVisitorStore(db).run("add",
                                       json("{" + who + ",a:'1',b:'',c:'7',d:'k1',e:'',f:'" + tag +
                                            "',g:'',h:'',j:'',"
                                            "k:'',o:'',p:'2016-05-06 11:59:00',q:'1',r:'1',s:'1',t:''}"),
                                       QString());
            VisitorChatStore(db).run("add", json("{" + who + ",a:'1',b:'',c:'k1',h:'2016-05-06'}"), "visit " + tag);
            CallRecordStore(db).addCallRecord(json("{" + who + ",a:'1',b:'" + tag + "',c:'1',d:'1',e:''}"));
        }
        // Sets j to 1 on every WbTalker row before any list runs; the "marked" request and the
        // check after the loop expect those rows to be found.
        exec("update WbTalker set j=1");
    }

    // Every row of every table, to see that nothing changed.
    QStringList snapshot() {
        QStringList all;
        // rowid order gives a fixed sequence, so two snapshots are equal only when no row was
        // added, removed or changed.
        for (const char* table : {"WxMyFg", "WxMyFenSi", "WxMyChats", "WbTalker", "WbFk", "WbFkChats", "WbTel"})
            all << rows(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table)));
        return all;
    }

    // Two agents of u1 plus agent 7 of a second user, so a wrong agent and a same-numbered agent
    // of another user are both covered.
    const std::vector<std::pair<QString, QString>> owners = {{"u1", "7"}, {"u1", "8"}, {"u2", "7"}};
};

TEST_F(IsolationTest, ListsShowOnlyTheRowsOfTheirUserAndAgent) {
    for (const auto& [user, agent] : owners) {
        const QString tag = user + "-" + agent;
        const QString who = "Wxuserid:'" + user + "',Iid:'" + agent + "'";
        const std::vector<std::pair<const char*, QString>> lists = {
            {"followers", FollowerStore(db).run("sel", json("{" + who + ",num:'10',pgsize:'1'}"), QString())},
            {"search", FollowerStore(db).run("LimitSel", json("{" + who + ",keys:'-',keysType:''}"), QString())},
            {"messages",
             WeChatMessageStore(db).run(
                 "sel", json("{userid:'" + user + "',Iid:'" + agent + "',n:'',stime:'',eTime:'',content:'',num:'10'}"),
                 QString())},
            {"last message", WeChatMessageStore(db).lastConversation(user, "gh1", "o1", agent)},
            {"accounts", OfficialAccountStore(db).run("selall", json("{" + who + ",n:'gh1'}"))},
            {"token", OfficialAccountStore(db).officialAccountToken(user, "gh1", agent)},
            {"visitors", VisitorStore(db).run("sel", json("{" + who + ",num:'10',pgsize:'1'}"), QString())},
            {"marked", VisitorStore(db).run("SelXTalker", json("{" + who + ",num:'10',pgsize:'1'}"), QString())},
            {"online", OnlineVisitorStore(db).run("sel", json("{" + who + ",tm:'600',types:'8',num:'10',pgsize:'1'}"),
                                                  QString())},
            {"last visit", VisitorChatStore(db).lastConversation("k1", user, agent)},
            {"calls", CallRecordStore(db).callRecords(json("{" + who + "}")).value_or(QString())},
        };
        for (const auto& [name, result] : lists) {
            // Each list must find the owner's own row, so an empty answer cannot pass as
            // isolation.
            EXPECT_FALSE(result.isEmpty()) << name << " of " << tag.toStdString();
            for (const auto& [otherUser, otherAgent] : owners) {
                const QString other = otherUser + "-" + otherAgent;
                // Tags are distinct per owner, so a substring search suffices: "u1-7" occurs in
                // neither "u1-8" nor "u2-7".
                if (other == tag)
                    continue;
                EXPECT_FALSE(result.contains(other))
                    << name << " of " << tag.toStdString() << " shows " << other.toStdString();
            }
        }
        // Marked visitors list their online record, which holds the tag in f.
        EXPECT_TRUE(
            VisitorStore(db).run("SelXTalker", json("{" + who + ",num:'10',pgsize:'1'}"), QString()).contains(tag));
    }
}

TEST_F(IsolationTest, RequestMembersCannotRewriteStatements) {
    // Quote breaking, a trailing comment, boolean tails with and without a parenthesis, stacked
    // statements, bare LIKE wildcards, and a comment used as whitespace.
    const QStringList payloads = {
        "' or '1'='1",
        "u1' --",
        "7 or 1=1",
        "7) or (1=1",
        "x'); delete from WxMyFenSi; --",
        "%",
        "_",
        "1;drop table WbFk",
        "o1' or FSopenid like '%",
        "7/**/or/**/1=1",
    };
    using Request = std::function<QString(const QString&)>;
    // Each request puts the payload into one member; the answer must be empty
    // (a list that finds nothing, or a failed step) and no row may change.
    auto with = [](const QString& members, const QString& payload) {
        // Replaces every X in the member list with the payload as an escaped JSON string, so
        // "Iid:X" with 7 or 1=1 becomes Iid:"7 or 1=1".
        QString text = members;
        return json("{" + text.replace("X", "\"" + jsonEscape(payload) + "\"") + "}");
    };
    const std::vector<std::pair<const char*, Request>> requests = {
        {"sel user",
         [&](auto p) { return FollowerStore(db).run("sel", with("Wxuserid:X,Iid:'7',num:'9',pgsize:'1'", p), {}); }},
        {"sel agent",
         [&](auto p) { return FollowerStore(db).run("sel", with("Wxuserid:'u1',Iid:X,num:'9',pgsize:'1'", p), {}); }},
        {"search",
         [&](auto p) {
             return FollowerStore(db).run("LimitSel", with("Wxuserid:'u1',Iid:'7',keys:X,keysType:''", p), {});
         }},
        {"search account",
         [&](auto p) {
             return FollowerStore(db).run("LimitSel", with("Wxuserid:'u1',Iid:'7',keys:'',keysType:X", p), {});
         }},
        {"info", [&](auto p) { return FollowerStore(db).run("GetFsInfo", with("opidlist:X,Iid:'7'", p), {}); }},
        {"del follower",
         [&](auto p) {
             return FollowerStore(db).run("del", with("Wxuserid:'u1',WxBgFg:'gh1',Wxopenid:X,Iid:'7'", p), {});
         }},
        {"types",
         [&](auto p) {
             // Removing "0" lets an answer of "0" count as the empty answer every request must
             // give.
             return FollowerStore(db)
                 .run("UpdateTypes", with("Wxuserid:'u1',Wxn:X,Wxopenid:'o1',Iid:'7'", p), {})
                 .remove("0");
         }},
        {"kf",
         [&](auto p) {
             return FollowerStore(db)
                 .run("UpdateKf", with("Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7',Wxkd:X", p), {})
                 .remove("0");
         }},
        {"messages",
         [&](auto p) {
             return WeChatMessageStore(db).run(
                 "sel", with("userid:X,Iid:'7',n:'',stime:'',eTime:'',content:'',num:'9'", p), {});
         }},
        {"message text",
         [&](auto p) {
             return WeChatMessageStore(db).run(
                 "sel", with("userid:'u1',Iid:'7',n:'',stime:'',eTime:'',content:X,num:'9'", p), {});
         }},
        {"message from",
         [&](auto p) {
             return WeChatMessageStore(db).run(
                 "sel", with("userid:'u1',Iid:'7',n:'',stime:X,eTime:'',content:'',num:'9'", p), {});
         }},
        {"message count",
         [&](auto p) {
             return WeChatMessageStore(db).run(
                 "sel", with("userid:'u1',Iid:'7',n:'',stime:'',eTime:'',content:'',num:X", p), {});
         }},
        {"del messages", [&](auto p) { return WeChatMessageStore(db).run("del", with("userid:'u1',cid:X", p), {}); }},
        {"last message", [&](auto p) { return WeChatMessageStore(db).lastConversation("u1", "gh1", p, "7"); }},
        {"accounts",
         [&](auto p) { return OfficialAccountStore(db).run("selall", with("Wxuserid:'u1',n:X,Iid:'7'", p)); }},
        {"token",
         [&](auto p) { return OfficialAccountStore(db).run("GetToken", with("Wxuserid:X,Wxn:'gh1',Iid:'7'", p)); }},
        {"del accounts", [&](auto p) { return OfficialAccountStore(db).run("del", with("Id:X,Wxn:'u1',Iid:'7'", p)); }},
        {"visitors",
         [&](auto p) { return VisitorStore(db).run("sel", with("Wxuserid:X,Iid:'7',num:'9',pgsize:'1'", p), {}); }},
        {"mark current",
         [&](auto p) {
             // Removing "0" lets an answer of "0" count as empty, as for the update requests
             // above.
             return VisitorStore(db).run("FkGridTsGedit", with("Wxuserid:'u1',Iid:'7',khbh:X", p), {}).remove("0");
         }},
        {"online",
         [&](auto p) {
             return OnlineVisitorStore(db).run(
                 "sel", with("Wxuserid:'u1',Iid:'7',tm:'600',types:'0',I:X,num:'9',pgsize:'1'", p), {});
         }},
        {"online window",
         [&](auto p) {
             return OnlineVisitorStore(db).run("sel",
                                               with("Wxuserid:'u1',Iid:'7',tm:X,types:'8',num:'9',pgsize:'1'", p), {});
         }},
        {"del visits",
         [&](auto p) { return VisitorChatStore(db).run("del", with("Wxuserid:X,Iid:'7'", p), {}).remove("0"); }},
        {"last visit", [&](auto p) { return VisitorChatStore(db).lastConversation(p, "u1", "7"); }},
    };
    // Taken once: after every payload the tables must match the state SetUp left, and the ASSERT
    // stops at the first payload that changes data.
    const QStringList before = snapshot();
    for (const QString& payload : payloads) {
        for (const auto& [name, request] : requests)
            EXPECT_EQ(request(payload), "") << name << " with " << payload.toStdString();
        ASSERT_EQ(snapshot(), before) << "after " << payload.toStdString();
    }
}
