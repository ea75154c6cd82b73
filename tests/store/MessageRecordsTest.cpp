/*
 * Exercises the two stores that keep chat records in SQLite: WeChatMessageStore for follower
 * messages in WxMyChats and VisitorChatStore for visitor conversations in WbFkChats. Each test
 * drives a store through run(act, request, context) or through its direct methods. It then reads
 * the tables back with the fixture's rows and value helpers, which join columns with '|'. Requests
 * are relaxed JSON text, and the fixture helpers prefill the user and agent so each test writes
 * only what it varies. A refused request shows as an empty string or as a message starting with
 * 1|.
 */
#include "StoreFixture.h"

#include "store/VisitorChatStore.h"
#include "store/WeChatMessageStore.h"

using namespace movari;

class WeChatMessageStoreTest : public StoreTest {
protected:
    // Stores one message for user u1, account gh1, follower o1 and agent 7. extra is spliced in as
    // further members, so passing an empty string leaves isload out entirely. hooks, when given,
    // receives the store's remote calls.
    QString add(const QString& time, const QString& content, const QString& extra = QStringLiteral(",isload:'0'"),
                RemoteHooks* hooks = nullptr) {
        return WeChatMessageStore(db, hooks).run(
            "add", json("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7',Wxaddtime:'" + time + "'" + extra + "}"),
            content);
    }
    // Every filter starts empty and the given members come after it; the store sees the later
    // value of a repeated key, which is how n:'gh2' and userid:'' below take effect.
    QString sel(const QString& members) {
        return WeChatMessageStore(db).run(
            "sel", json("{userid:'u1',Iid:'7',n:'',stime:'',eTime:'',content:''," + members + "}"), QString());
    }
};

TEST_F(WeChatMessageStoreTest, MessagesOfOneDayShareARowAndAnotherDayStartsOne) {
    // A seconds field of 60 is stored as 59. The unpadded 2016-5-6 of the next call still counts
    // as the same day, so its content is appended to the first row, which keeps the first time.
    EXPECT_EQ(add("2016-05-06 10:21:60", "<p>one</p>"), "");
    EXPECT_EQ(add("2016-5-6 18:00:00", "<p>two</p>"), "");
    EXPECT_EQ(add("2016-05-07 08:00:00", "<p>three</p>"), "");
    EXPECT_EQ(rows("select content,addtime,MI from WxMyChats order by cid"),
              (QStringList{"<p>one</p><p>two</p>|2016-05-06 10:21:59|7", "<p>three</p>|2016-05-07 08:00:00|7"}));
    // Another agent's message of the same day does not join the row.
    WeChatMessageStore(db).run("add",
                               json("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'8',Wxaddtime:'2016-05-06 11:00:00',"
                                    "isload:'0'}"),
                               "x");
    EXPECT_EQ(value("select count(*) from WxMyChats"), "3");
}

TEST_F(WeChatMessageStoreTest, AddWithIsloadUpdatesTheFollowerAndTellsTheRelay) {
    // FStypes starts at 1 so that the reset to 0 by an isload add can be seen.
    exec("insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FStypes,MI) values('u1','gh1','o1',1,7)");
    FakeRemote remote;
    add("2016-05-06 10:21:60", "m", ",isload:'1'", &remote);
    EXPECT_EQ(value("select FSdhtime,FStypes from WxMyFenSi"), "2016-05-06 10:21:59|0");
    // FakeRemote records markRead as YdWx followed by the request's Wxopenid.
    EXPECT_EQ(remote.calls, QStringList{"YdWx o1"});
    // Without isload the message is still stored, and nothing else happens.
    add("2016-05-06 11:00:00", "n", QString(), &remote);
    EXPECT_EQ(value("select content from WxMyChats"), "mn");
    EXPECT_EQ(remote.calls.size(), 1);
}

TEST_F(WeChatMessageStoreTest, TBReplacesTheDaysContentAndKeepsItsTime) {
    add("2016-05-06 09:00:00", "old");
    const JsonValue unread = json("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7',weidutime:'2016-05-06 20:00:60'}");
    // TB overwrites the content of the day's row named by weidutime, while addtime stays at the
    // first message's 09:00 and not the 20:00 of weidutime.
    EXPECT_EQ(WeChatMessageStore(db).run("TB", unread, "new"), "");
    EXPECT_EQ(value("select content,addtime from WxMyChats"), "new|2016-05-06 09:00:00");
    // A day without a row gets one, as does the synchronisation's form.
    EXPECT_TRUE(WeChatMessageStore(db).storeSyncedMessages(
        json("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7',weidutime:'2016-05-08 20:00:60'}"), "later"));
    EXPECT_EQ(value("select content,addtime from WxMyChats where cid=2"), "later|2016-05-08 20:00:59");
    // A request without Wxopenid and with a date-only weidutime is refused with false.
    EXPECT_FALSE(WeChatMessageStore(db).storeSyncedMessages(
        json("{Wxuserid:'u1',Wxn:'gh1',Iid:'7',weidutime:'2016-05-08'}"), "x"));
}

TEST_F(WeChatMessageStoreTest, DeleteTakesRowIdsOfTheUserWhateverTheAgent) {
    // Rows get cid 1 to 8 in order; odd ones belong to agent 7 and even ones to agent 8, and only
    // row 5 belongs to u2.
    for (int i = 1; i <= 8; ++i)
        exec(QStringLiteral("insert into WxMyChats(userid,MI,content) values('%1',%2,'c%3')")
                 .arg(i == 7 ? "u1" : (i == 5 ? "u2" : "u1"))
                 .arg(i % 2 ? 7 : 8)
                 .arg(i));
    // The request names no agent. 3 and 7 go, while 5 survives because it is u2's, so the user is
    // what limits the deletion.
    EXPECT_EQ(WeChatMessageStore(db).run("del", json("{userid:'u1',cid:'3,7,5'}"), QString()), "0");
    EXPECT_EQ(rows("select cid from WxMyChats order by cid"), (QStringList{"1", "2", "4", "5", "6", "8"}));

    // An empty userid or cid gives the error text, while a missing cid or a cid list that is not
    // plain numbers gives an empty result; the count below shows none of these removed a row.
    EXPECT_EQ(WeChatMessageStore(db).run("del", json("{userid:'',cid:'1'}"), QString()), "1|参数错误useri或cid为空");
    EXPECT_EQ(WeChatMessageStore(db).run("del", json("{userid:'u1',cid:''}"), QString()), "1|参数错误useri或cid为空");
    EXPECT_EQ(WeChatMessageStore(db).run("del", json("{userid:'u1'}"), QString()), "");
    EXPECT_EQ(WeChatMessageStore(db).run("del", json("{userid:'u1',cid:'1) or (1=1'}"), QString()), "");
    EXPECT_EQ(value("select count(*) from WxMyChats"), "6");
}

TEST_F(WeChatMessageStoreTest, ListsRowsOfTheUserAndAgentOldestFirstWithFilters) {
    // Twenty-five days of agent 7 on gh1 give one row each, cids 1 to 25. Each of the two rows
    // added next differs in account only or in agent only.
    for (int day = 1; day <= 25; ++day)
        add(QStringLiteral("2016-04-%1 10:00:00").arg(day), QStringLiteral("msg %1").arg(day));
    WeChatMessageStore(db).run("add",
                               json("{Wxuserid:'u1',Wxn:'gh2',Wxopenid:'o1',Iid:'7',Wxaddtime:'2016-04-26',"
                                    "isload:'0'}"),
                               "100% sure");
    WeChatMessageStore(db).run("add",
                               json("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'8',Wxaddtime:'2016-04-26',"
                                    "isload:'0'}"),
                               "other agent");

    const QString first = sel("num:'20'");
    // num caps the page: 26 rows of u1 and agent 7 match but 20 come back, each an HTML table row,
    // and cid 1 comes first as the oldest.
    EXPECT_EQ(first.count("<tr>"), 20);
    EXPECT_TRUE(first.startsWith("<tr><td valign='middle' class='yl0'><input type='checkbox' name='Wxc'  value='1' "
                                 "/></td><td valign='top' class='yl1'>msg 1</td></tr> "));
    EXPECT_FALSE(first.contains("other agent"));

    EXPECT_EQ(sel("num:'50',n:'gh2'").count("<tr>"), 1);
    // The range takes in the 10th to the 12th, and the end date may use slashes and no padding.
    EXPECT_EQ(sel("num:'50',stime:'2016-04-10',eTime:'2016/4/12 23:00:00'").count("<tr>"), 3);
    // The content filter matches a substring with % taken literally, so 0% s finds only 100% sure;
    // msg 2 finds msg 2 and msg 20 to 25, seven rows.
    EXPECT_EQ(sel("num:'50',content:'0% s'").count("<tr>"), 1);
    EXPECT_EQ(sel("num:'50',content:'_'").count("<tr>"), 0); // literal, not a wildcard
    EXPECT_EQ(sel("num:'50',content:'msg 2'").count("<tr>"), 7);

    EXPECT_EQ(sel("num:'20',userid:''"), "1|参数错误useri为空");
    // A missing or non-numeric num, an unreadable stime, or a request lacking the filter members
    // all give an empty result, not the error text.
    EXPECT_EQ(sel("num:''"), "");
    EXPECT_EQ(sel("num:'x'"), "");
    EXPECT_EQ(sel("num:'5',stime:'not a date'"), "");
    EXPECT_EQ(WeChatMessageStore(db).run("sel", json("{userid:'u1',Iid:'7',num:'5'}"), QString()), "");
}

TEST_F(WeChatMessageStoreTest, LastConversationGivesTheNewestDayOfTheFollower) {
    WeChatMessageStore chats(db);
    // Empty while no row exists.
    EXPECT_EQ(chats.lastConversation("u1", "gh1", "o1", "7"), "");
    add("2016-05-07 10:00:00", "newest");
    add("2016-05-05 10:00:00", "older");
    // The row with the newest day wins, not the last one written: older was added after newest.
    EXPECT_EQ(chats.lastConversation("u1", "gh1", "o1", "7"), "newest");
    EXPECT_EQ(chats.lastConversation("u1", "gh1", "o1", "8"), "");
    // The agent must match as given; 7 or 1=1 finds nothing.
    EXPECT_EQ(chats.lastConversation("u1", "gh1", "o1", "7 or 1=1"), "");
    // lastchats through run gives an empty result.
    EXPECT_EQ(WeChatMessageStore(db).run("lastchats", json("{}"), QString()), "");
}

TEST_F(WeChatMessageStoreTest, FailingRequestsStoreNothing) {
    // Each request lacks or spoils one member: the time, the agent or the account.
    const std::vector<QString> requests = {
        "{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7'}",                       // no time
        "{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7',Wxaddtime:'yesterday'}", // not a time
        "{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'',Wxaddtime:'2016-05-06'}", // no agent
        "{Wxuserid:'u1',Wxopenid:'o1',Iid:'7',Wxaddtime:'2016-05-06'}",          // no account
    };
    for (const QString& request : requests)
        EXPECT_EQ(WeChatMessageStore(db).run("add", json(request), "m"), "") << request.toStdString();
    EXPECT_EQ(WeChatMessageStore(db).run("Add", json(requests[0] + ""), "m"), "");
    EXPECT_EQ(value("select count(*) from WxMyChats"), "0");
}

class VisitorChatStoreTest : public StoreTest {
protected:
    // Prefills user u1 and agent 7 ahead of the given members.
    QString run(const QString& act, const QString& members, const QString& context) {
        return VisitorChatStore(db).run(act, json("{Wxuserid:'u1',Iid:'7'," + members + "}"), context);
    }
};

TEST_F(VisitorChatStoreTest, AddAppendsToTheVisitorsDayAndKeepsTheFirstValues) {
    // Rows are keyed by visitor c and day. The second add appends its text to first and keeps FCa,
    // FCb and the time from the first call, with 60 seconds again stored as 59. k2 on the same day
    // gets its own row.
    EXPECT_EQ(run("add", "a:'5',b:'b1',c:'k1',h:'2016-05-06 10:00:60'", "first "), "");
    EXPECT_EQ(run("add", "a:'9',b:'b2',c:'k1',h:'2016-05-06 23:59:59'", "second"), "");
    EXPECT_EQ(run("add", "a:'9',b:'b2',c:'k2',h:'2016-05-06 12:00:00'", "other visitor"), "");
    EXPECT_EQ(rows("select FCa,FCb,FCc,FCg,FCh from WbFkChats order by rowid"),
              (QStringList{"5|b1|k1|first second|2016-05-06 10:00:59", "9|b2|k2|other visitor|2016-05-06 12:00:00"}));
}

TEST_F(VisitorChatStoreTest, HistoryReplacesTheDaysConversation) {
    run("add", "a:'5',b:'b1',c:'k1',h:'2016-05-06 10:00:00'", "live");
    // The act spelled histroy replaces FCg of the visitor's day row and returns 0, yet keeps that
    // row's FCa, its empty FCd and FCe and its time; a day without a row gets all the given
    // values.
    EXPECT_EQ(run("histroy", "a:'1',b:'2',c:'k1',d:'4',e:'5',h:'2016-05-06 18:00:00'", "restored"), "0");
    EXPECT_EQ(run("histroy", "a:'1',b:'2',c:'k1',d:'4',e:'5',h:'2016-05-07 18:00:00'", "next day"), "0");
    EXPECT_EQ(rows("select FCa,FCd,FCe,FCg,FCh from WbFkChats order by rowid"),
              (QStringList{"5|||restored|2016-05-06 10:00:00", "1|4|5|next day|2016-05-07 18:00:00"}));
    // Without e the request is refused with an empty result.
    EXPECT_EQ(run("histroy", "a:'1',b:'2',c:'k1',d:'4',h:'2016-05-09 18:00:00'", "no e"), "");
}

TEST_F(VisitorChatStoreTest, DeleteRemovesEveryConversationOfTheUserAndAgent) {
    run("add", "a:'1',b:'',c:'k1',h:'2016-05-06'", "x");
    run("add", "a:'1',b:'',c:'k2',h:'2016-05-06'", "y");
    VisitorChatStore(db).run("add", json("{Wxuserid:'u1',Iid:'8',a:'1',b:'',c:'k1',h:'2016-05-06'}"), "z");
    // c does not narrow the deletion: both k1 and k2 of u1 and agent 7 go, and only agent 8's z
    // remains.
    EXPECT_EQ(run("del", "c:'k1'", QString()), "0");
    EXPECT_EQ(rows("select FCg from WbFkChats"), QStringList{"z"});
    // An empty Iid gives the error text, while a missing one gives an empty result.
    EXPECT_EQ(VisitorChatStore(db).run("del", json("{Wxuserid:'u1',Iid:''}"), QString()), "1|参数错误useri或cid为空");
    EXPECT_EQ(VisitorChatStore(db).run("del", json("{Wxuserid:'u1'}"), QString()), "");
}

TEST_F(VisitorChatStoreTest, LastConversationPicksTheLatestTimeThenTheLargestFCa) {
    VisitorChatStore chats(db);
    EXPECT_EQ(chats.lastConversation("k1", "u1", "7"), "");
    // Both 2016-05-06 rows tie on time and 10 wins over 2, so FCa is compared as a number;
    // compared as text, 2 would sort higher.
    for (const auto& [fca, time, text] :
         std::vector<std::tuple<QString, QString, QString>>{{"3", "2016-05-05 10:00:00", "older"},
                                                            {"2", "2016-05-06 10:00:00", "small"},
                                                            {"10", "2016-05-06 10:00:00", "large"}})
        exec("insert into WbFkChats(FCa,FCc,FCg,FCh,MC,MI) values('" + fca + "','k1','" + text + "','" + time +
             "','u1',7)");
    EXPECT_EQ(chats.lastConversation("k1", "u1", "7"), "large");
    EXPECT_EQ(chats.lastConversation("k1", "u1", "8"), "");
    // sel and lastchats through run give empty results here.
    EXPECT_EQ(run("sel", "c:'k1'", QString()), "");
    EXPECT_EQ(run("lastchats", "c:'k1'", QString()), "");
}

TEST_F(VisitorChatStoreTest, StoreSyncedConversationKeepsTheServersConversation) {
    VisitorChatStore chats(db);
    // The first sync inserts the row. A second sync on the same day replaces only FCg and keeps
    // FCh at 10:00:00.
    EXPECT_EQ(chats.storeSyncedConversation(json("{Wxuserid:'u1',Iid:'7',a:'1',b:'2',c:'k1',d:'4',e:'5',f:'6',g:'text',"
                                                 "h:'2016-05-06 10:00:00'}")),
              "0");
    EXPECT_EQ(
        chats.storeSyncedConversation(json("{Wxuserid:'u1',Iid:'7',a:'1',b:'2',c:'k1',d:'4',e:'5',f:'6',g:'replaced',"
                                           "h:'2016-05-06 11:00:00'}")),
        "0");
    EXPECT_EQ(value("select FCa,FCb,FCc,FCd,FCe,FCf,FCg,FCh from WbFkChats"),
              "1|2|k1|4|5|6|replaced|2016-05-06 10:00:00");
    // An unreadable h is refused with an empty result.
    EXPECT_EQ(chats.storeSyncedConversation(json("{Wxuserid:'u1',Iid:'7',c:'k1',h:'bad'}")), "");
}
