/*
 * Exercises the visitor stores against a fresh database: VisitorStore on the WbTalker visitor
 * table, OnlineVisitorStore on WbFk online records and CallRecordStore on WbTel call records. Each
 * test builds a request as an object literal, passes it through a store's run(action, request,
 * context) or a direct method, then checks the answer text and the rows with raw SQL.
 * Synchronisation tests script FakeRemote::talkerInfo, whose TalkerList, Chatslist, datalist and
 * Tellist arrays the stores rebuild the tables from. Time windows are measured against the fixture
 * clock at 12:00:00.
 */
#include "StoreFixture.h"

#include "store/CallRecordStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorStore.h"

using namespace movari;

namespace {

// State text that the online listing's types filter and the Gedit update compare against;
// addOnline writes a different default state unless a state is passed.
const QString Talking = QStringLiteral("对话中");

} // namespace

// Every helper wraps its members with Wxuserid u1 and Iid 7, so a test sees agent 7's rows unless
// it passes another Iid or edits rows with exec.
class VisitorTest : public StoreTest {
protected:
    // Runs VisitorStore with the scripted remote attached; members follow the key members inside
    // one literal, and context goes through as the third argument, which carries the datalist
    // arrays for QPFK.
    QString talker(const QString& act, const QString& members, const QString& context = QString()) {
        return VisitorStore(db, &remote).run(act, json("{Wxuserid:'u1',Iid:'7'," + members + "}"), context);
    }
    // Same as talker but for OnlineVisitorStore, so TBFK and Gedit requests reach the online store
    // with the same remote.
    QString online(const QString& act, const QString& members, const QString& context = QString()) {
        return OnlineVisitorStore(db, &remote).run(act, json("{Wxuserid:'u1',Iid:'7'," + members + "}"), context);
    }
    // Derives b by putting 1 before a, so visitor "1" gets chat id 11 and name "name 1"; returns
    // the store's answer, "1" for a new visitor and "0" when a is already stored.
    QString addVisitor(const QString& a, const QString& c, const QString& g) {
        return talker("add",
                      "a:'" + a + "',b:'1" + a + "',c:'" + c + "',d:'zj',e:'0',f:'name " + a + "',g:'" + g + "'");
    }
    // An online record; p is the latest activity, q the sort key.
    QString addOnline(const QString& a, const QString& d, const QString& p, const QString& q,
                      const QString& state = QStringLiteral("等待"), const QString& agent = "7",
                      const QString& iid = "7") {
        return OnlineVisitorStore(db).run(
            "add",
            json("{Wxuserid:'u1',Iid:'" + iid + "',a:'" + a + "',b:'10.0.0." + a + "',c:'" + agent + "',d:'" + d +
                 "',e:'2 mobile',f:'area',g:'http://page',h:'kw',j:'" + state + "',k:'',o:'" + agent + "',p:'" + p +
                 "',q:'" + q + "',r:'3" + a + "',s:'4" + a + "',t:'http://ref'}"),
            QString());
    }
    // A missing member becomes "<absent>" so a test can tell it apart from an empty value.
    static QStringList keysOf(const JsonValue& list, const char* key) {
        QStringList out;
        for (qsizetype i = 0; i < list.length(); ++i)
            out << list.at(i).text(QString::fromLatin1(key)).value_or("<absent>");
        return out;
    }
    // Answers TBFK's server request from talkerInfo and records each call in calls.
    FakeRemote remote;
};

TEST_F(VisitorTest, AddKeepsTheFirstRecordOfAVisitor) {
    EXPECT_EQ(addVisitor("1", "k1", "2016-05-06 14:03:00"), "1");
    // A second add with a = 1 answers "0"; the next check shows b 11 and c k1 from the first add
    // are kept.
    EXPECT_EQ(talker("add", "a:'1',b:'9',c:'other',d:'',e:'0',f:'',g:''"), "0");
    EXPECT_EQ(value("select a,b,c,e,f,g,j from WbTalker"), "1|11|k1|0|name 1|2016-05-06 14:03:00|0");
    EXPECT_EQ(talker("add", "a:'2',b:'',c:'k2',d:'',e:'0',f:'',g:''"), ""); // b is a number column
    // A missing g is rejected too, so only the first visitor remains.
    EXPECT_EQ(talker("add", "a:'2',b:'1',c:'k2',d:'',e:'0',f:''"), "");
    EXPECT_EQ(value("select count(*) from WbTalker"), "1");
}

TEST_F(VisitorTest, ListShowsShortTimesAndOnlineDetails) {
    addVisitor("1", "k1", "2016-05-06 14:03:00");
    addVisitor("2", "k2", "2016-05-06 09:05:00");
    addVisitor("3", "k3", "");
    addOnline("50", "k1", "2016-05-06 11:59:00", "9");
    // num is the page size and pgsize the one-based page number. dlsj turns g into hour:minute
    // without leading zeros, 14:03 giving (14:3); ip, keyword, area, lailu and url come from the
    // online record whose d equals the visitor's c, so only visitor 1 (k1, record 50) has them.
    const JsonValue visitors = list(talker("sel", "num:'10',pgsize:'1'"));
    ASSERT_EQ(visitors.length(), 3);
    EXPECT_EQ(visitors.at(0).toText(),
              "{\"khid\":\"1\",\"chatid\":\"11\",\"khbh\":\"k1\",\"zj\":\"zj\",\"kfnewss\":\"0\",\"khname\":\"name 1\","
              "\"dlsj\":\"&nbsp;(14:3)\",\"ip\":\"10.0.0.50\",\"keyword\":\"kw\",\"area\":\"area\","
              "\"lailu\":\"http://ref\",\"url\":\"http://page\"}");
    // 09:05 gives (9:5); visitor 2 has no online record, so its ip is empty rather than absent.
    EXPECT_EQ(visitors.at(1).text("dlsj").value_or(""), "&nbsp;(9:5)");
    EXPECT_EQ(visitors.at(1).text("ip").value_or("x"), "");
    EXPECT_EQ(visitors.at(2).text("dlsj").value_or("x"), "");

    // Page 2 of size 2 holds only the third visitor; page 3 is past the end and answers nothing.
    EXPECT_EQ(keysOf(list(talker("sel", "num:'2',pgsize:'2'")), "khid"), QStringList{"3"});
    EXPECT_EQ(talker("sel", "num:'2',pgsize:'3'"), "");
    EXPECT_EQ(talker("sel", "num:'2',pgsize:'1.5'"), ""); // not a whole number ends the listing
    // A request without pgsize answers nothing as well.
    EXPECT_EQ(talker("sel", "num:'2'"), "");

    // allVisitors gives shebei 2 for visitor 1, whose online record has e '2 mobile', and 0 for
    // visitors without a record; lgdlsj keeps g unformatted.
    const auto all = VisitorStore(db).allVisitors(json("{Wxuserid:'u1',Iid:'7',num:'10',pgsize:'1'}"));
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(keysOf(list(*all), "shebei"), (QStringList{"2", "0", "0"}));
    EXPECT_EQ(keysOf(list(*all), "lgdlsj"), (QStringList{"2016-05-06 14:03:00", "2016-05-06 09:05:00", ""}));

    // One g that is not a date-time empties the whole sel answer, not only that visitor's entry.
    exec("update WbTalker set g='garbage' where a=2");
    EXPECT_EQ(talker("sel", "num:'10',pgsize:'1'"), "");
}

// Setting j = 1 marks every visitor; SelXTalker then lists the online records of marked visitors.
TEST_F(VisitorTest, MarkedVisitorsListOnlyWithTheirOnlineRecord) {
    addVisitor("1", "k1", "2016-05-06 10:00:00");
    addVisitor("2", "k2", "2016-05-06 10:00:00");
    addVisitor("3", "k3", "2016-05-06 10:00:00");
    addOnline("51", "k1", "2016-05-06 11:59:00", "5");
    addOnline("53", "k3", "2016-05-06 11:59:00", "6");
    exec("update WbTalker set j=1, WbFk_q=a");
    const JsonValue marked = list(talker("SelXTalker", "num:'3',pgsize:'1'"));
    EXPECT_EQ(keysOf(marked, "a"), (QStringList{"53", "51"}));
    // r and s are not record 53's own values (353 and 453) but visitor 3's b 13 and a 3, and t is
    // left out.
    EXPECT_EQ(marked.at(0).text("r").value_or(""), "13");
    EXPECT_EQ(marked.at(0).text("s").value_or(""), "3");
    EXPECT_EQ(marked.at(0).text("t").value_or("<absent>"), "<absent>");
    // Paging runs over visitors, not records, so this page yields an empty list.
    EXPECT_EQ(keysOf(list(talker("SelXTalker", "num:'1',pgsize:'2'")), "a"), QStringList{}); // visitor 2, no record

    // FkGridTsGedit clears j only for the visitor whose c equals khbh and answers "0" even when
    // none matches, as the rows below show.
    EXPECT_EQ(talker("FkGridTsGedit", "khbh:'k1'"), "0");
    EXPECT_EQ(talker("FkGridTsGedit", "khbh:'nobody'"), "0");
    EXPECT_EQ(rows("select c||':'||j from WbTalker order by a"), (QStringList{"k1:0", "k2:1", "k3:1"}));
}

TEST_F(VisitorTest, StoreVisitorListTakesEveryMemberFromTheList) {
    const QString visitors = "{datalist:[{a:'1',b:'2',c:'k1',d:'',e:'0',f:'',g:'2016-05-06',Wxuserid:'u1',Iid:'7'},"
                             "{a:'2',b:'2',c:'k2',Wxuserid:'u1',Iid:'7'},"
                             "{a:'3',b:'2',c:'k3',e:'0',Wxuserid:'u1'},"
                             "{a:'4',b:'2',c:'k4',e:'0',Wxuserid:'u1',Iid:'7'}]}";
    // Elements are stored in order and the first failure stops the rest; the answer is empty
    // either way.
    EXPECT_EQ(talker("QPFK", "", visitors), "");
    // The second element lacks e (a number): the request ends there.
    EXPECT_EQ(rows("select a from WbTalker"), QStringList{"1"});
    // An empty context stores nothing and answers "".
    EXPECT_EQ(talker("QPFK", "", ""), "");
}

// Before the sync agent 7 has visitor 9, online record 90 and call record 99; agent 8's visitor 8
// shows the rebuild clears only the requesting agent's visitors.
TEST_F(VisitorTest, TalkerSyncRebuildsTheVisitorTables) {
    addVisitor("9", "old", "2016-05-01 10:00:00");
    addOnline("90", "old", "2016-05-06 11:59:00", "1");
    exec("insert into WbTel(a,MC,MI) values(99,'u1',7)");
    addVisitor("8", "other-agent", ""); // stays: another agent
    exec("update WbTalker set MI=8 where a=8");

    remote.talkerInfo =
        "{TalkerList:[{a:'1',b:'11',c:'k1',d:'',e:'0',f:'Ann',g:'2016-05-06 10:00:00'},"
        "{a:'2',b:'12',c:'k2',d:'',e:'0',f:'Bo',g:'2016-05-06 11:00:00'}],"
        "Chatslist:[{a:'1',b:'',c:'k1',d:'',e:'',f:'',g:'<p>hi</p>',h:'2016-05-06 10:00:00'}],"
        "datalist:[{a:'21',b:'1.2.3.4',c:'7',d:'k1',e:'1pc',f:'',g:'',h:'',j:'',k:'',o:'7',p:'2016-05-06 11:59:00',"
        "q:'5',r:'1',s:'1',t:''}],"
        "Tellist:[{a:'31',b:'138',c:'1',d:'2',e:'x'},{a:'32',b:'139',c:'1',d:'2',e:'y'}]}";
    // The answer is the first page of rebuilt visitors followed by the call records: visitors 2
    // then 1, then records 32 then 31, each kind without the other's keys.
    const QString result = talker("TBFK", "num:'10',pgsize:'1'");
    const JsonValue objects = list(result);
    EXPECT_EQ(keysOf(objects, "khid"), (QStringList{"2", "1", "<absent>", "<absent>"}));
    EXPECT_EQ(keysOf(objects, "a"), (QStringList{"<absent>", "<absent>", "32", "31"}));
    // Visitor 1 (k1) has online record 21 with e '1pc', hence shebei 1.
    EXPECT_EQ(objects.at(1).text("shebei").value_or(""), "1");
    EXPECT_EQ(rows("select a from WbTalker order by a"), (QStringList{"1", "2", "8"}));
    EXPECT_EQ(rows("select a from WbFk"), QStringList{"21"});
    EXPECT_EQ(rows("select FCg from WbFkChats"), QStringList{"<p>hi</p>"});
    // One remote request per TBFK.
    EXPECT_EQ(remote.calls, QStringList{"GetTalkerInfo"});

    // Empty arrays empty the tables and give no answer.
    remote.talkerInfo = "{TalkerList:[],Chatslist:[],datalist:[],Tellist:[]}";
    EXPECT_EQ(talker("TBFK", "num:'10',pgsize:'1'"), "");
    // The three counts are concatenated, so "000" means agent 7's visitors, the online records and
    // the call records are all gone; visitor 8 remains.
    EXPECT_EQ(value("select (select count(*) from WbTalker where MI=7)||(select count(*) from WbFk)||"
                    "(select count(*) from WbTel)"),
              "000");
}

TEST_F(VisitorTest, TalkerSyncStopsAtTheFirstFailure) {
    addOnline("90", "old", "2016-05-06 11:59:00", "1");
    // No Chatslist: the visitors are rebuilt, the online records stay.
    remote.talkerInfo = "{TalkerList:[{a:'1',b:'11',c:'k1',e:'0'}],datalist:[],Tellist:[]}";
    // TalkerList is handled before the missing Chatslist stops the sync and datalist after it, so
    // the empty datalist never clears record 90.
    EXPECT_EQ(talker("TBFK", "num:'10',pgsize:'1'"), "");
    EXPECT_EQ(rows("select a from WbTalker"), QStringList{"1"});
    EXPECT_EQ(rows("select a from WbFk"), QStringList{"90"});

    // A call record with an empty c cannot be stored and ends the synchronisation.
    remote.talkerInfo = "{TalkerList:[],Chatslist:[],datalist:[],Tellist:[{a:'31',b:'',c:'',d:'2',e:''},"
                        "{a:'32',b:'',c:'1',d:'2',e:''}]}";
    EXPECT_EQ(talker("TBFK", "num:'10',pgsize:'1'"), "");
    // The table is emptied before elements are stored, so the failure at 31 leaves it empty and
    // the valid 32 is never stored.
    EXPECT_EQ(value("select count(*) from WbTel"), "0");

    // Without num the tables are rebuilt and the answer is empty.
    remote.talkerInfo = "{TalkerList:[{a:'5',b:'1',c:'k5',e:'0'}],Chatslist:[],datalist:[],Tellist:[]}";
    EXPECT_EQ(talker("TBFK", "pgsize:'1'"), "");
    EXPECT_EQ(rows("select a from WbTalker"), QStringList{"5"});

    // No reply, or one that does not parse, changes nothing.
    for (const QString reply : {"", "<html>502</html>"}) {
        remote.talkerInfo = reply;
        EXPECT_EQ(talker("TBFK", "num:'10',pgsize:'1'"), "");
        EXPECT_EQ(online("TBFK", "num:'10',pgsize:'1',tm:'600'"), "");
        EXPECT_EQ(rows("select a from WbTalker"), QStringList{"5"});
    }
    // A VisitorStore built without hooks has no remote to ask and answers TBFK with "".
    EXPECT_EQ(VisitorStore(db).run("TBFK", json("{Wxuserid:'u1',Iid:'7',num:'1',pgsize:'1'}"), QString()), "");
}

TEST_F(VisitorTest, CallRecords) {
    CallRecordStore tel(db);
    EXPECT_EQ(tel.addCallRecord(json("{a:'1',b:'138',c:'1',d:'2',e:'x',Wxuserid:'u1',Iid:'7'}")), "1");
    // A repeated a answers "0" and keeps the first values; callRecords below still shows b 138.
    EXPECT_EQ(tel.addCallRecord(json("{a:'1',b:'changed',c:'1',d:'2',e:'x',Wxuserid:'u1',Iid:'7'}")), "0");
    // An empty d fails the add with "".
    EXPECT_EQ(tel.addCallRecord(json("{a:'2',b:'',c:'1',d:'',e:'',Wxuserid:'u1',Iid:'7'}")), "");
    // Record 3 under agent 8 survives the agent 7 delete, which gives the final count of 1.
    EXPECT_EQ(tel.addCallRecord(json("{a:'3',b:'',c:'1',d:'1',e:'',Wxuserid:'u1',Iid:'8'}")), "1");
    EXPECT_EQ(tel.callRecords(json("{Wxuserid:'u1',Iid:'7'}")).value_or("<failed>"),
              "{\"a\":\"1\",\"b\":\"138\",\"c\":\"1\",\"d\":\"2\",\"e\":\"x\"}");
    EXPECT_TRUE(tel.deleteCallRecords("u1", "7"));
    EXPECT_EQ(tel.callRecords(json("{Wxuserid:'u1',Iid:'7'}")).value_or("<failed>"), "");
    // Without Iid callRecords has no value at all, unlike the empty result after the delete.
    EXPECT_FALSE(tel.callRecords(json("{Wxuserid:'u1'}")).has_value());
    EXPECT_EQ(value("select count(*) from WbTel"), "1");
}

TEST_F(VisitorTest, OnlineAddOnceAndListActiveVisitorsByState) {
    EXPECT_EQ(addOnline("1", "k1", "2016-05-06 11:55:00", "3", Talking, "7"), "1");
    // The second add of a = 1 answers "0"; the check below shows c and p kept from the first.
    EXPECT_EQ(addOnline("1", "k1", "2016-05-06 11:55:00", "3", Talking, "7"), "0");
    addOnline("2", "k2", "2016-05-06 11:58:00", "9", Talking, "8");
    addOnline("3", "k3", "2016-05-06 11:50:00", "5");
    addOnline("4", "k4", "2016-05-06 11:40:00", "7");                    // exactly 1200 s back
    addOnline("5", "k5", "2016-05-06 11:59:59", "8", Talking, "7", "8"); // another agent's record
    EXPECT_EQ(value("select c,p from WbFk where a=1"), "7|2016-05-06 11:55:00");

    auto ids = [&](const QString& members) { return keysOf(list(online("sel", members)), "a"); };
    // With the clock at 12:00:00, tm 1200 sets the cutoff at 11:40:00 and only strictly later
    // records count, so record 4 drops out at 1200 and enters at 1201. Results are sorted by q,
    // largest first: 2 (9), 4 (7), 3 (5), 1 (3). Record 5 is under Iid 8 and never appears.
    EXPECT_EQ(ids("tm:'1200',types:'8',num:'10',pgsize:'1'"), (QStringList{"2", "3", "1"}));
    // types 8, types 5 and a missing types all give every state.
    EXPECT_EQ(ids("tm:'1200',types:'5',num:'10',pgsize:'1'"), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(ids("tm:'1200',num:'10',pgsize:'1'"), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(ids("tm:'1201',types:'8',num:'10',pgsize:'1'"), (QStringList{"2", "4", "3", "1"}));
    // types 0 with I 7 keeps Talking records of agent 7, types 2 Talking records of another agent
    // (record 2, agent 8), types 3 the default state (record 3, record 4 being too old).
    EXPECT_EQ(ids("tm:'1200',types:'0',I:'7',num:'10',pgsize:'1'"), QStringList{"1"});
    EXPECT_EQ(ids("tm:'1200',types:'2',I:'7',num:'10',pgsize:'1'"), QStringList{"2"});
    EXPECT_EQ(ids("tm:'1200',types:'3',num:'10',pgsize:'1'"), QStringList{"3"});
    // tm 301 sets the cutoff at 11:54:59, admitting 11:55 and 11:58 but not 11:50.
    EXPECT_EQ(ids("tm:'301',types:'8',num:'10',pgsize:'1'"), (QStringList{"2", "1"}));
    // Page 2 of size 2 over 2, 3, 1 holds only 1.
    EXPECT_EQ(ids("tm:'1200',types:'8',num:'2',pgsize:'2'"), QStringList{"1"});
    // No num gives an empty list, while no tm gives an empty answer.
    EXPECT_EQ(ids("tm:'1200',types:'8',pgsize:'1'"), QStringList{});
    EXPECT_EQ(online("sel", "types:'8',num:'10',pgsize:'1'"), ""); // no tm
    // Spans far beyond any date: everything, or nothing, is recent; never a wrapped count.
    EXPECT_EQ(ids("tm:'1e16',types:'8',num:'10',pgsize:'1'"), (QStringList{"2", "4", "3", "1"}));
    EXPECT_EQ(ids("tm:'1e300',types:'8',num:'10',pgsize:'1'"), (QStringList{"2", "4", "3", "1"}));
    EXPECT_EQ(ids("tm:'-1e300',types:'8',num:'10',pgsize:'1'"), QStringList{});

    // Members come out a to s in column order; t is not part of the listing.
    const JsonValue first = list(online("sel", "tm:'1200',types:'0',I:'7',num:'10',pgsize:'1'")).at(0);
    EXPECT_EQ(first.toText(), "{\"a\":\"1\",\"b\":\"10.0.0.1\",\"c\":\"7\",\"d\":\"k1\",\"e\":\"2 mobile\","
                              "\"f\":\"area\",\"g\":\"http://page\",\"h\":\"kw\",\"j\":\"" +
                                  Talking +
                                  "\",\"k\":\"\","
                                  "\"o\":\"7\",\"p\":\"2016-05-06 11:55:00\",\"q\":\"3\",\"r\":\"31\",\"s\":\"41\"}");

    EXPECT_EQ(addOnline("6", "k6", "2016-05-06 11:00:00", "1", "x", "seven"), ""); // c is written as a number
    // OnlineWbFk with only a answers empty.
    EXPECT_EQ(online("OnlineWbFk", "a:'1'"), "");
    // Element 7 is stored, element 8 fails on c = 'x', and the count of 1 shows the first stays
    // stored.
    EXPECT_EQ(online("QPFK", "", "{datalist:[{a:'7',c:'7',r:'1',s:'1',p:'2016-05-06 11:59:00'},{a:'8',c:'x'}]}"), "");
    EXPECT_EQ(value("select count(*) from WbFk where a in (7,8)"), "1");
}

TEST_F(VisitorTest, StateUpdatesKeepConversationRowsInStep) {
    addOnline("12", "v12", "2016-05-06 11:55:00", "1");
    addOnline("13", "v13", "2016-05-06 11:55:00", "1");
    addVisitor("113", "v13", "");
    addVisitor("114", "v14", "");
    const QString list = "{datalist:[{a:'12',d:'v12',j:'" + Talking +
                         "',o:'7',g:'http://new',q:'8',r:'212',s:'312'},"
                         "{a:'13',d:'v13',j:'离开',o:'',g:'',q:'',r:'',s:''}]}";
    // Record 12 is Talking with o 7 and no visitor has c v12, so a visitor row is made from it: a
    // takes s (312), WbFk_q takes q (8), WbFk_a takes a (12), j is 0. Record 13 is not Talking, so
    // visitor 113 gets no link and j 1; visitor 114, absent from the list, also ends with j 1.
    EXPECT_EQ(online("Gedit", "IM:'7'", list), "");
    EXPECT_EQ(rows("select a||':'||c||':'||j||':'||ifnull(WbFk_q,'')||':'||WbFk_a from WbTalker order by c"),
              (QStringList{"312:v12:0:8:12", "113:v13:1::0", "114:v14:1::0"}));
    // WbFk rows take j, g and o, with o also written into c; empty members are written as empty
    // text.
    EXPECT_EQ(rows("select d||':'||j||':'||c||':'||o||':'||g from WbFk order by a"),
              (QStringList{"v12:" + Talking + ":7:7:http://new", "v13:离开:::"}));

    // Marked again current by a later list; another agent's conversation is not ours.
    exec("update WbTalker set j=1");
    // Running the same list again clears j for v12 after every row was set to 1.
    EXPECT_EQ(online("Gedit", "IM:'7'", list), "");
    EXPECT_EQ(value("select j from WbTalker where c='v12'"), "0");
    // A Talking record for agent 8 sent with IM 9 adds no second v13 visitor.
    EXPECT_EQ(online("Gedit", "IM:'9'", "{datalist:[{a:'13',d:'v13',j:'" + Talking + "',o:'8'}]}"), "");
    EXPECT_EQ(value("select count(*) from WbTalker where c='v13'"), "1");
    // An empty context answers "" without error.
    EXPECT_EQ(online("Gedit", "IM:'7'", ""), "");
}

TEST_F(VisitorTest, OnlineSyncDropsConversationVisitorsWithoutAnOnlineRecord) {
    addVisitor("1", "gone", "");
    remote.talkerInfo = "{TalkerList:[{a:'2',b:'1',c:'k2',e:'0'},{a:'3',b:'1',c:'k3',e:'0'}],Chatslist:[],"
                        "datalist:[{a:'22',c:'7',d:'k2',p:'2016-05-06 11:59:00',q:'4',r:'1',s:'2'},"
                        "{a:'23',c:'7',d:'k9',p:'2016-05-06 10:00:00',q:'9',r:'1',s:'9'}],Tellist:[]}";
    // After the rebuild the answer lists online records active within 600 s: 22 at 11:59
    // qualifies, 23 at 10:00 does not.
    const JsonValue active = list(online("TBFK", "num:'10',pgsize:'1',tm:'600'"));
    EXPECT_EQ(keysOf(active, "a"), QStringList{"22"});
    // Only visitor 2 (k2) has an online record, so k3 and the earlier "gone" visitor are dropped;
    // visitor 2 is linked with WbFk_q 4 and WbFk_a 22.
    EXPECT_EQ(rows("select a||':'||WbFk_q||':'||WbFk_a from WbTalker"), QStringList{"2:4:22"});
    // Record 23 stays stored although it is not listed and no visitor has k9.
    EXPECT_EQ(rows("select a from WbFk order by a"), (QStringList{"22", "23"}));
}
