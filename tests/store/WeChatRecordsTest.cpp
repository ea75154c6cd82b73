/*
 * Tests OfficialAccountStore on the WxMyFg account table and FollowerStore on the WxMyFenSi
 * follower table, with WxMyChats holding messages. Requests are object literals sent through
 * run(action, request, context) or direct methods, and results are checked as answer text plus raw
 * SQL rows. FollowerRefreshTest adds an account with token tok and a FakeRemote, so Gedit fetches
 * a profile by openid, then stores, skips or returns the follower depending on isload and the
 * reply's error code. Dates come from the fixture clock and subscribe_time.
 */
#include "StoreFixture.h"

#include "store/FollowerStore.h"
#include "store/OfficialAccountStore.h"
#include "store/Statement.h"

using namespace movari;

// Accounts are keyed by user u1 and Wxn; addAccount fails the test when storeAccount reports
// failure.
class OfficialAccountStoreTest : public StoreTest {
protected:
    // The token is tok plus id and WxZh is zh plus id, so id 5 gives token tok5; app id, secret
    // and server are fixed.
    void addAccount(const QString& id, const QString& n, const QString& mi, const QString& name = "name") {
        EXPECT_TRUE(OfficialAccountStore(db).storeAccount(json("{Wxid:'" + id + "',Wxuserid:'u1',Wxn:'" + n +
                                                               "',Wxstyle_name:'" + name + "',WxCode:'tok" + id +
                                                               "',WxAppId:'ai',WxAppSecret:'as',"
                                                               "WxServer:'http://relay',WxZh:'zh" +
                                                               id + "',MI:'" + mi + "'}")));
    }
};

TEST_F(OfficialAccountStoreTest, AddInsertsThenUpdatesWithoutTouchingTheId) {
    addAccount("5", "gh5", "7", "first");
    exec("update WxMyFg set FWxAppId='secret-left-over'");
    // An add for an existing Wxn updates that row in place: Fid stays 5 though the request says
    // 99, and the missing WxAppId and WxAppSecret empty those columns, removing the left-over
    // value.
    EXPECT_EQ(OfficialAccountStore(db).run("add", json("{Wxid:'99',Wxuserid:'u1',Wxn:'gh5',Wxstyle_name:'renamed',"
                                                       "WxCode:'newtok',WxServer:'http://r2',WxZh:'zz',MI:'7'}")),
              "");
    EXPECT_EQ(rows("select Fid,Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,FMVServer,FWxZh,MI from WxMyFg"),
              QStringList{"5|u1|gh5|renamed|newtok|||http://r2|zz|7"});
    // storeAccount with only key members fails and inserts nothing.
    EXPECT_FALSE(OfficialAccountStore(db).storeAccount(json("{Wxid:'6',Wxuserid:'u1',Wxn:'gh6',MI:'7'}")));
    EXPECT_EQ(value("select count(*) from WxMyFg"), "1");
}

TEST_F(OfficialAccountStoreTest, DeleteKeepsListedAccountsAndRemovesOthersWithTheirFollowersAndMessages) {
    // Accounts 5, 9, 11 and 12 belong to agent 7; gh5, gh11 and gh12 each get one follower and one
    // message for agent 7, and gh11 one follower for agent 8.
    for (const QString id : {"5", "9", "11", "12"})
        addAccount(id, "gh" + id, "7");
    addAccount("11", "gh11", "8"); // same account, other agent
    for (const QString n : {"gh5", "gh11", "gh12"}) {
        exec("insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,MI) values('u1','" + n + "','o',7)");
        exec("insert into WxMyChats(userid,BgFg,openid,MI) values('u1','" + n + "','o',7)");
    }
    exec("insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,MI) values('u1','gh11','o',8)");

    // Wxn carries the user id here and Id lists the accounts to keep: agent 7's 11 and 12 go with
    // their followers and messages, agent 8's rows stay.
    EXPECT_EQ(OfficialAccountStore(db).run("del", json("{Id:'5,9',Wxn:'u1',Iid:'7'}")), "0");
    EXPECT_EQ(rows("select Fid||'/'||MI from WxMyFg order by MI,Fid"), (QStringList{"5/7", "9/7", "11/8"}));
    EXPECT_EQ(rows("select FSBgFg||'/'||MI from WxMyFenSi order by MI"), (QStringList{"gh5/7", "gh11/8"}));
    EXPECT_EQ(rows("select BgFg from WxMyChats"), QStringList{"gh5"});

    // An empty or malformed list deletes nothing.
    EXPECT_EQ(OfficialAccountStore(db).pruneAccounts("", "u1", "7"), "");
    EXPECT_EQ(OfficialAccountStore(db).pruneAccounts("5) or (1=1", "u1", "7"), "");
    // Both prune calls left the three accounts from the delete.
    EXPECT_EQ(value("select count(*) from WxMyFg"), "3");
}

TEST_F(OfficialAccountStoreTest, SelectAndTokenReadOneAccount) {
    addAccount("5", "gh5", "7");
    addAccount("6", "gh6", "7");
    // A name with a quote, a backslash and a line break still gives valid JSON with the exact text.
    exec("update WxMyFg set Fstyle_name='Say \"hi\" C:\\new'||char(10)||'line' where Fn='gh5'");
    const JsonValue accounts = list(OfficialAccountStore(db).run("selall", json("{Wxuserid:'u1',n:'gh5',Iid:'7'}")));
    ASSERT_EQ(accounts.length(), 1);
    EXPECT_EQ(accounts.at(0).text("style_name").value_or(""), "Say \"hi\" C:\\new\nline");
    // Only six members are listed, and WxAppId and WxAppSecret come out empty although addAccount
    // stored ai and as.
    EXPECT_EQ(accounts.at(0).toText(),
              "{\"userid\":\"u1\",\"n\":\"gh5\",\"style_name\":\"Say \\\"hi\\\" C:\\\\new\\nline\","
              "\"WxCode\":\"tok5\",\"WxAppId\":\"\",\"WxAppSecret\":\"\"}");
    // listUserAccounts takes userid and n instead of Wxuserid; its answer holds exactly one object
    // for gh6.
    EXPECT_EQ(OfficialAccountStore(db).listUserAccounts(json("{userid:'u1',n:'gh6',Iid:'7'}")).count("\"n\":\"gh6\""),
              1);
    // GetToken answers the stored WxCode; an unknown account or another agent gives "", and the
    // action name is matched with case.
    EXPECT_EQ(OfficialAccountStore(db).run("GetToken", json("{Wxuserid:'u1',Wxn:'gh6',Iid:'7'}")), "tok6");
    EXPECT_EQ(OfficialAccountStore(db).run("GetToken", json("{Wxuserid:'u1',Wxn:'gh7',Iid:'7'}")), "");
    EXPECT_EQ(OfficialAccountStore(db).run("GetToken", json("{Wxuserid:'u1',Wxn:'gh6',Iid:'8'}")), "");
    EXPECT_EQ(OfficialAccountStore(db).run("gettoken", json("{Wxuserid:'u1',Wxn:'gh6',Iid:'7'}")), "");
}

class FollowerStoreTest : public StoreTest {
protected:
    // extra is appended after the defaults, and a repeated member in it takes the place of the
    // default, which the subscription-date test depends on for subscribe_time.
    QString addFollower(const QString& openid, const QString& extra = QString(), const QString& iid = "7") {
        return FollowerStore(db).addFollower(
            json("{userid:'u1',n:'gh1',openid:'" + openid + "',Iid:'" + iid + "',nickname:'nick " + openid + "'," +
                 "sex:'1',city:'c',province:'p',country:'cn',headimgurl:'h',subscribe_time:'1462500000'," +
                 "unionid:'',remark:'',groupid:'0'" + extra + "}"));
    }
    // Without hooks Gedit has no remote to ask.
    QString act(const QString& action, const QString& members, const QString& context = QString(),
                RemoteHooks* hooks = nullptr) {
        return FollowerStore(db, hooks).run(action, json("{" + members + "}"), context);
    }
};

TEST_F(FollowerStoreTest, AddStoresANewFollowerOnlyOnce) {
    EXPECT_EQ(addFollower("o1"), "1");
    exec("update WxMyFenSi set FStypes=1");
    // Re-adding o1 answers "0" and leaves the row unchanged, FStypes 1 included.
    EXPECT_EQ(addFollower("o1", ",city:'changed'"), "0");
    // Iid fills both FSmvkf and MI.
    EXPECT_EQ(value("select FSnickname,FSsex,FScity,FSsubscribe_time,FSmvkf,MI,FStypes from WxMyFenSi"),
              "nick o1|1|c|1462500000|7|7|1");
    // Absent profile members leave their columns empty; key members are required.
    EXPECT_EQ(FollowerStore(db).addFollower(json("{userid:'u1',n:'gh1',openid:'o2',Iid:'7',sex:'x'}")), "1");
    // sex 'x' is stored as empty, like the absent members.
    EXPECT_EQ(value("select FSnickname,FSsex,FScity from WxMyFenSi where FSopenid='o2'"), "||");
    // A missing openid answers "" and stores nothing.
    EXPECT_EQ(FollowerStore(db).addFollower(json("{userid:'u1',n:'gh1',Iid:'7'}")), "");
    EXPECT_EQ(value("select count(*) from WxMyFenSi"), "2");
}

TEST_F(FollowerStoreTest, NewOpenidsMarkLeaversAndReturnThoseNotStored) {
    addFollower("a");
    addFollower("b");
    addFollower("a", QString(), "8");
    exec("update WxMyFenSi set FStypes=1 where FSopenid='b'");
    FollowerStore use(db);
    // Only followers of u1, gh1 and agent 7 are compared. With a and b stored and "b,c" sent, c
    // comes back as new, b is set following (0), a, not listed, becomes a leaver (1), and agent
    // 8's a is untouched.
    EXPECT_EQ(use.newOpenIds("u1", "gh1", "b,c", "7"), "c");
    EXPECT_EQ(rows("select FSopenid||MI||':'||FStypes from WxMyFenSi order by FSid"),
              (QStringList{"a7:1", "b7:0", "a8:0"}));
    EXPECT_EQ(use.newOpenIds("u1", "gh1", "", "7"), "");
    // New ids come back comma-joined in input order.
    EXPECT_EQ(use.newOpenIds("u1", "gh1", "d,a,e", "7"), "d,e");
    // When every id is stored the answer is empty.
    EXPECT_EQ(use.newOpenIds("u1", "gh1", "a,b", "7"), "");
}

TEST_F(FollowerStoreTest, ListPagesFollowingFollowersByLatestMessage) {
    // The account row is under agent 99, yet its FWxZh still becomes fgname below.
    exec("insert into WxMyFg(Fuserid,Fn,FWxZh,MI) values('u1','gh1','Shop \"A\"',99)");
    for (int i = 1; i <= 25; ++i) {
        addFollower(QStringLiteral("o%1").arg(i));
        // FSdhtime runs 2016-04-01 to 2016-04-25, giving each follower a distinct latest-message
        // time.
        exec(QStringLiteral("update WxMyFenSi set FSdhtime='2016-04-%1 10:00:00' where FSopenid='o%2'")
                 .arg(i, 2, 10, QLatin1Char('0'))
                 .arg(i));
    }
    // o25 leaves and x belongs to agent 8, so 24 followers list, newest first from o24.
    exec("update WxMyFenSi set FStypes=1 where FSopenid='o25'");
    addFollower("x", QString(), "8");

    // num is the page size and pgsize the one-based page: page 2 of 10 runs o14 to o5.
    const JsonValue second = list(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'2'"));
    ASSERT_EQ(second.length(), 10);
    EXPECT_EQ(second.at(0).text("OpenId").value_or(""), "o14"); // 11th newest following follower
    EXPECT_EQ(second.at(9).text("OpenId").value_or(""), "o5");
    EXPECT_EQ(list(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'1'")).at(0).text("OpenId").value_or(""), "o24");
    // Page 0 equals page 1, page 3 holds the last four (o4 to o1), page 4 answers "".
    EXPECT_EQ(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'0'"),
              act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'1'"));
    EXPECT_EQ(list(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'3'")).length(), 4);
    EXPECT_EQ(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'4'"), "");
    EXPECT_EQ(act("sel", "Wxuserid:'u1',Iid:'7',pgsize:'1'"), ""); // no num: no rows
    // A non-numeric page still gives a full page of 10.
    EXPECT_EQ(list(act("sel", "Wxuserid:'u1',Iid:'7',num:'10',pgsize:'x'")).length(), 10);

    const JsonValue first = list(act("sel", "Wxuserid:'u1',Iid:'7',num:'1',pgsize:'1'")).at(0);
    // khtype is a number, not text; kfname is FSmvkf, WxDhTime is FSdhtime as stored, and lktime
    // is the subscription date without leading zeros.
    EXPECT_EQ(first.toText(),
              "{\"headimgurl\":\"h\",\"nickname\":\"nick o24\",\"fgname\":\"Shop \\\"A\\\"\",\"kfname\":\"7\","
              "\"province\":\"p\",\"city\":\"c\",\"WxDhTime\":\"2016-04-24 10:00:00\",\"lktime\":\"2016-5-6\","
              "\"dlktime\":\"\",\"OpenId\":\"o24\",\"n\":\"gh1\",\"khtype\":1,\"MsgState\":\"0\",\"Remark\":\"\","
              "\"Sex\":\"1\"}");
}

TEST_F(FollowerStoreTest, StoredTextsComeBackExactlyInValidJson) {
    // Characters that need JSON escaping, a line separator, an emoji outside the basic plane and
    // list punctuation.
    const QString nasty = QStringLiteral("a\"b\\c\nd\te\u2028f 😀 </script> '' ,:{}");
    addFollower("o1");
    {
        // Values are bound as parameters, and the block ends the Statement before the store reads
        // the rows.
        Statement update(db, "update WxMyFenSi set FSnickname=?, FSremark=?");
        update.bind(nasty).bind(nasty).run();
    }
    const JsonValue follower = list(act("sel", "Wxuserid:'u1',Iid:'7',num:'1',pgsize:'1'")).at(0);
    EXPECT_EQ(follower.text("nickname").value_or(""), nasty);
    EXPECT_EQ(follower.text("Remark").value_or(""), nasty);
    // GetFsInfo returns the remark with the same exact text.
    EXPECT_EQ(list(act("GetFsInfo", "opidlist:'o1',Iid:'7'")).at(0).text("remark").value_or(""), nasty);
}

TEST_F(FollowerStoreTest, SubscriptionDateIsChinaTimeOrTodayWithoutANumber) {
    addFollower("late", ",subscribe_time:'1462550399'"); // 2016-05-06 15:59:59 UTC = 23:59:59 in China
    addFollower("next", ",subscribe_time:'1462550400'");
    addFollower("none", ",subscribe_time:''");
    // FSdhtime becomes 2016-01-0 plus FSid, so the listing order is none, next, late.
    exec("update WxMyFenSi set FSdhtime='2016-01-0'||FSid");
    const JsonValue all = list(act("LimitSel", "Wxuserid:'u1',Iid:'7'"));
    ASSERT_EQ(all.length(), 3);
    // late at 23:59:59 China time is still May 6; next, one second later, is May 7.
    EXPECT_EQ(all.at(2).text("lktime").value_or(""), "2016-5-6");
    EXPECT_EQ(all.at(1).text("lktime").value_or(""), "2016-5-7");
    // An empty subscribe_time shows the clock's date, read at request time, so moving the clock
    // changes it.
    clock = QDateTime(QDate(2017, 1, 2), QTime(8, 0));
    EXPECT_EQ(list(act("LimitSel", "Wxuserid:'u1',Iid:'7'")).at(0).text("lktime").value_or(""), "2017-1-2");
}

TEST_F(FollowerStoreTest, SearchMatchesNicknameOrRemarkLiterally) {
    addFollower("o1", ",nickname:'100% Anna'");
    addFollower("o2", ",nickname:'Bob',remark:'likes 100%'");
    addFollower("o3", ",nickname:'A_b'");
    // o4 is under account gh2 so that keysType has something to exclude.
    FollowerStore(db).addFollower(json("{userid:'u1',n:'gh2',openid:'o4',Iid:'7',nickname:'Anna two'}"));
    // Ids are sorted so only the matched set matters.
    auto found = [&](const QString& members) {
        QStringList ids;
        const JsonValue all = list(act("LimitSel", "Wxuserid:'u1',Iid:'7'," + members));
        for (qsizetype i = 0; i < all.length(); ++i)
            ids << all.at(i).text("OpenId").value_or("");
        ids.sort();
        return ids.join(",");
    };
    // Matching ignores case, covers nickname and remark, and takes % and _ literally: "0%" hits
    // o1's nickname and o2's remark, "_" only o3. keysType keeps one account; empty keys with
    // keysType lists all of gh1; the quoted text matches nothing.
    EXPECT_EQ(found("keys:'anna',keysType:''"), "o1,o4");
    EXPECT_EQ(found("keys:'0%',keysType:''"), "o1,o2");
    EXPECT_EQ(found("keys:'%',keysType:''"), "o1,o2");
    EXPECT_EQ(found("keys:'_',keysType:''"), "o3");
    EXPECT_EQ(found("keys:'anna',keysType:'gh2'"), "o4");
    EXPECT_EQ(found("keys:'',keysType:'gh1'"), "o1,o2,o3");
    EXPECT_EQ(found("keys:\"' or '1'='1\""), "");
}

TEST_F(FollowerStoreTest, SingleStatementUpdates) {
    addFollower("o1");
    addFollower("o2");
    // w names o1 under u1, gh1 and agent 7.
    const QString w = "Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o1',Iid:'7'";
    // UpdateKf sets FSmvkf, UpdateBk the remark taken from context, UpdateTypes FStypes 1; each
    // answers "0".
    EXPECT_EQ(act("UpdateKf", w + ",Wxkd:'42'"), "0");
    // After this value o1 still shows 42 and o2 keeps 7, so no other row is changed.
    EXPECT_EQ(act("UpdateKf", w + ",Wxkd:'42 or 1=1'"), "0");
    EXPECT_EQ(act("UpdateBk", w, "VIP \"gold\""), "0");
    EXPECT_EQ(act("UpdateTypes", w), "0");
    EXPECT_EQ(rows("select FSopenid,FSmvkf,FSremark,FStypes from WxMyFenSi order by FSid"),
              (QStringList{"o1|42|VIP \"gold\"|1", "o2|7||0"}));

    FollowerStore use(db);
    // noteLatestMessage stores Wxaddtime zero-padded, 10:21:60 coming back as 10:21:59, and resets
    // FStypes and FSLMsgState to 0.
    use.noteLatestMessage(json("{" + w + ",Wxaddtime:'2016-5-6 10:21:60'}"));
    EXPECT_EQ(value("select FSdhtime,FStypes,FSLMsgState from WxMyFenSi where FSid=1"), "2016-05-06 10:21:59|0|0");
    // noteUnreadMessage stores the time with FSLMsgState 1 and answers true; without Wxaddtime it
    // answers false and the row keeps those values.
    EXPECT_TRUE(use.noteUnreadMessage(json("{" + w + ",Wxaddtime:'2016-05-07 08:00:00'}")));
    EXPECT_FALSE(use.noteUnreadMessage(json("{" + w + "}")));
    EXPECT_EQ(value("select FSdhtime,FSLMsgState from WxMyFenSi where FSid=1"), "2016-05-07 08:00:00|1");
    // markAccountRead clears FSLMsgState for every follower of the account.
    use.markAccountRead(json("{Wxuserid:'u1',Wxn:'gh1',Iid:'7'}"));
    EXPECT_EQ(value("select sum(FSLMsgState) from WxMyFenSi"), "0");

    // del names the account by WxBgFg, removes only o2 and answers "".
    EXPECT_EQ(act("del", "Wxuserid:'u1',WxBgFg:'gh1',Wxopenid:'o2',Iid:'7'"), "");
    EXPECT_EQ(rows("select FSopenid from WxMyFenSi"), QStringList{"o1"});
}

TEST_F(FollowerStoreTest, FollowerInfoByOpenidsAcrossUsers) {
    addFollower("o1", ",remark:'r1'");
    addFollower("o2");
    // o3 exists under user u2 for agent 7 and under u1 for agent 8.
    FollowerStore(db).addFollower(json("{userid:'u2',n:'gh9',openid:'o3',Iid:'7',nickname:'other user'}"));
    addFollower("o3", QString(), "8");
    // GetFsInfo matches openids across users but within Iid 7, skips the unknown zz, and gives
    // nickname, openid and remark.
    const JsonValue info = list(act("GetFsInfo", "opidlist:'o1,o3,zz',Iid:'7'"));
    ASSERT_EQ(info.length(), 2);
    EXPECT_EQ(info.at(0).toText(), "{\"nickname\":\"nick o1\",\"openid\":\"o1\",\"remark\":\"r1\"}");
    EXPECT_EQ(info.at(1).text("nickname").value_or(""), "other user");
    // An opidlist containing quotes answers "".
    EXPECT_EQ(act("GetFsInfo", "opidlist:\"o1') or ('1'='1\",Iid:'7'"), "");
}

class FollowerRefreshTest : public FollowerStoreTest {
protected:
    // The account row supplies the token tok that Gedit passes to the remote.
    void SetUp() override {
        FollowerStoreTest::SetUp();
        exec("insert into WxMyFg(Fuserid,Fn,Fstyle_name,FWxCode,MI) values('u1','gh1','Shop','tok',7)");
    }
    // Every call asks about openid abc123 with the remote attached; isload chooses whether the
    // profile is stored and returned.
    QString gedit(const QString& isload) {
        return act("Gedit", "userid:'u1',n:'gh1',openid:'abc123',Iid:'7'," + isload, {}, &remote);
    }
    FakeRemote remote;
    const QString profile = "{\"subscribe\":1,\"openid\":\"abc123\",\"nickname\":\"Tom \\\"T\\\"\",\"sex\":2,"
                            "\"city\":\"Hz\",\"province\":\"Zj\",\"country\":\"CN\",\"headimgurl\":\"http://h\","
                            "\"subscribe_time\":1462500000,\"remark\":\"\",\"groupid\":0}";
};

TEST_F(FollowerRefreshTest, WithoutIsloadAWorkingTokenChangesNothing) {
    remote.profileReply = profile;
    EXPECT_EQ(gedit("isload:'0'"), "");
    // The call record shows the account's token and the openid; with isload 0 a good profile is
    // neither stored nor answered.
    EXPECT_EQ(remote.calls, QStringList{"followerProfile tok abc123"});
    EXPECT_EQ(value("select count(*) from WxMyFenSi"), "0");
}

TEST_F(FollowerRefreshTest, WithIsloadStoresTheProfileAndReturnsTheFollower) {
    remote.profileReply = profile;
    // The answer is the stored follower: nickname from the profile, fgname from the account's
    // Fstyle_name, no MsgState member; FSunionid stays empty since the profile has no unionid.
    const JsonValue follower = json(gedit("isload:'1'"));
    EXPECT_EQ(follower.text("nickname").value_or(""), "Tom \"T\"");
    EXPECT_EQ(follower.text("fgname").value_or(""), "Shop");
    EXPECT_FALSE(follower.has("MsgState"));
    EXPECT_EQ(value("select FSnickname,FSsex,FSunionid,FSmvkf from WxMyFenSi"), "Tom \"T\"|2||7");

    // A stored follower is overwritten with the new profile and follows again.
    exec("update WxMyFenSi set FStypes=1, FSnickname='old'");
    remote.profileReply = profile;
    EXPECT_EQ(json(gedit("isload:'1'")).text("nickname").value_or(""), "Tom \"T\"");
    // Still one row, with FStypes back to 0.
    EXPECT_EQ(value("select count(*),FStypes from WxMyFenSi"), "1|0");
}

TEST_F(FollowerRefreshTest, ErrorCodesGivePlaceholderProfiles) {
    remote.profileReply = "{\"errcode\":40003,\"errmsg\":\"invalid openid\"}";
    // 40003 without isload stores nothing; with isload the answer is a placeholder built from the
    // openid.
    EXPECT_EQ(gedit("isload:'0'"), "");
    EXPECT_EQ(value("select count(*) from WxMyFenSi"), "0");
    remote.profileReply = "{\"errcode\":40003,\"errmsg\":\"invalid openid\"}";
    EXPECT_EQ(json(gedit("isload:'1'")).text("nickname").value_or(""), "abc123[无效openid]");

    // 48001 stores the placeholder even without isload, and answers nothing.
    exec("delete from WxMyFenSi");
    remote.profileReply = "{\"errcode\":48001}";
    EXPECT_EQ(gedit("isload:'0'"), "");
    // The placeholder is stored with FSsex 0.
    EXPECT_EQ(value("select FSnickname,FSsex from WxMyFenSi"), "未知粉丝123|0");

    // With isload a stored follower is overwritten by the placeholder.
    remote.profileReply = "{\"errcode\":45009}";
    // For 45009 the placeholder names the code and replaces the stored nickname.
    EXPECT_EQ(json(gedit("isload:'1'")).text("nickname").value_or(""), "errcode:45009");
    EXPECT_EQ(value("select FSnickname from WxMyFenSi"), "errcode:45009");
}

TEST_F(FollowerRefreshTest, AReplyAfterATokenRenewalIsTakenAsItComes) {
    // The renewed request's profile is stored like a first one.
    remote.profileReply = profile;
    // Renewed makes the fake answer as if a second request had run; only one call is recorded.
    remote.tokenOutcome = RemoteHooks::ProfileReply::Token::Renewed;
    EXPECT_EQ(json(gedit("isload:'1'")).text("nickname").value_or(""), "Tom \"T\"");
    EXPECT_EQ(remote.calls, QStringList{"followerProfile tok abc123"});
    EXPECT_EQ(value("select FSnickname from WxMyFenSi"), "Tom \"T\"");

    // A renewed request that fails again gives no placeholder: nothing is stored.
    exec("delete from WxMyFenSi");
    remote.profileReply = "{\"errcode\":48001}";
    // After a renewal 48001 is not turned into a placeholder.
    EXPECT_EQ(gedit("isload:'0'"), "");
    EXPECT_EQ(value("select count(*) from WxMyFenSi"), "0");

    // No new token: the platform's refusal is the answer, nothing is stored.
    remote.profileReply = "{\"errcode\":40001,\"errmsg\":\"bad\"}";
    remote.tokenOutcome = RemoteHooks::ProfileReply::Token::RenewalFailed;
    // With RenewalFailed the reply itself, errmsg included, becomes the answer.
    EXPECT_EQ(json(gedit("isload:'1'")).text("errmsg").value_or(""), "bad");
    EXPECT_EQ(value("select count(*) from WxMyFenSi"), "0");
}

TEST_F(FollowerRefreshTest, NoReplyReturnsTheStoredFollowerOrNothing) {
    // act passes no hooks, so no remote is asked, and with nothing stored the answer is "".
    EXPECT_EQ(act("Gedit", "userid:'u1',n:'gh1',openid:'abc123',Iid:'7',isload:'1'"), "");
    addFollower("abc123");
    // Once stored, the follower comes back even without a remote reply.
    const JsonValue follower = json(act("Gedit", "userid:'u1',n:'gh1',openid:'abc123',Iid:'7',isload:'1'"));
    EXPECT_EQ(follower.text("nickname").value_or(""), "nick abc123");
    remote.profileReply = "<html>gateway error</html>";
    // A reply that is not JSON falls back to the stored follower.
    EXPECT_EQ(json(gedit("isload:'1'")).text("nickname").value_or(""), "nick abc123");
}
