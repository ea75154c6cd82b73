/*
 * Drives ScriptBridge::VBMache with request strings as a page would send them and checks, through
 * RecordingPage, which element writes and script calls come back. A request is either an object
 * literal naming a target (Tname), an action (Act) and data (JData), or a dash-led short form that
 * reads back stored messages. With an empty WbEle the write goes to VbData, and a Jcontrl entry
 * adds a callback script. Local requests answer before VBMache returns; server synchronisation,
 * uploads and read receipts run on worker threads, raise pendingRequests and answer only while the
 * test processes events. Each test uses a fresh directory and a database clock fixed by the
 * fixture.
 */
#include "console/ScriptBridge.h"
#include "console/BridgeServices.h"
#include "pagerecorder/RecordingPage.h"
#include "store/Database.h"
#include "store/RemoteHooks.h"
#include "store/Statement.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

using namespace movari;

namespace {

using Event = RecordingPage::Event;

// Services with fixed answers that record how and where they were called.
class FakeServices : public BridgeServices {
public:
    // Counts the call and answers with whatever reachable is set to.
    bool isWeChatReachable() override {
        workerCalls++;
        return reachable;
    }
    // Records whether it ran off the application thread with an open database; if gate is set it
    // blocks until the test releases a permit, which keeps the request pending.
    QString synchronise(const QString& act, const JsonValue& request, Database& db) override {
        workerCalls++;
        onWorker = onWorker && QThread::currentThread() != qApp->thread();
        dbOpen = dbOpen && db.isOpen();
        if (gate)
            gate->acquire();
        // The answer is the action, a colon and the request's Tag, so every answer shows which
        // request produced it.
        return act + QLatin1Char(':') + request.text(QStringLiteral("Tag")).value_or(QString());
    }
    // Answers at once, or later through answerDialog() when holdDialog is set.
    void chooseFile(std::function<void(const QString&)> chosen) override {
        // With holdDialog the callback is kept for answerDialog, and the request stays open as if
        // the dialog were still showing.
        if (holdDialog)
            pendingDialog = std::move(chosen);
        else
            chosen(chosenFile);
    }
    // std::exchange takes the held callback out, leaving pendingDialog empty, and then calls it
    // with chosenFile.
    void answerDialog() { std::exchange(pendingDialog, nullptr)(chosenFile); }
    // Stores the path and the JData field "n" ("<absent>" when it is missing) so the tests can
    // check what reached the upload.
    QString uploadMedia(const JsonValue& jdata, const QString& path, Database& db) override {
        onWorker = onWorker && QThread::currentThread() != qApp->thread();
        dbOpen = dbOpen && db.isOpen();
        uploadedPath = path;
        uploadedAccount = jdata.text(QStringLiteral("n")).value_or(QStringLiteral("<absent>"));
        return uploadReply;
    }
    QString ipArea(const QString& address) override { return address == QLatin1String("1.2.3.4") ? area : QString(); }
    void openUrl(const QString& url) override { opened << url; }
    RemoteHooks* remoteHooks() override { return hooks; }

    bool reachable = true;
    QString area = QStringLiteral("中国北京");
    QString chosenFile;
    bool holdDialog = false;
    std::function<void(const QString&)> pendingDialog;
    QString uploadReply;
    QString uploadedPath;
    QString uploadedAccount;
    QStringList opened;
    QSemaphore* gate = nullptr;
    RemoteHooks* hooks = nullptr;
    // These are atomics because worker threads write them while the test thread reads them.
    std::atomic<int> workerCalls{0};
    std::atomic<bool> onWorker{true};
    std::atomic<bool> dbOpen{true};
};

// Only markRead is observed; the other hooks return empty values.
class FakeHooks : public RemoteHooks {
public:
    ProfileReply followerProfile(Database&, const QString&, const JsonValue&) override { return {}; }
    // Counts receipts and records the follower's Wxopenid together with the thread and database
    // checks.
    void markRead(Database& db, const JsonValue& request) override {
        readReceipts++;
        onWorker = onWorker && QThread::currentThread() != qApp->thread();
        dbOpen = dbOpen && db.isOpen();
        lastOpenid = request.text(QStringLiteral("Wxopenid")).value_or(QString());
    }
    QString visitorInfo(Database&, const JsonValue&) override { return QString(); }

    std::atomic<int> readReceipts{0};
    std::atomic<bool> onWorker{true};
    std::atomic<bool> dbOpen{true};
    QString lastOpenid;
};

class ScriptBridgeTest : public TempHome {
protected:
    // A new bridge is created for every test, and each database connection it opens gets a fixed
    // clock, so every stored message falls on a known day.
    void SetUp() override {
        TempHome::SetUp();
        bridge = std::make_unique<ScriptBridge>(page, dir());
        bridge->setConnectionSetup(
            [](Database& db) { db.setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); }); });
    }
    void TearDown() override {
        // The bridge is destroyed first, while the directory it was given still exists.
        bridge.reset();
        TempHome::TearDown();
    }

    // Lets the answers of worker requests arrive.
    void waitForAnswers() {
        // Waits at most 10 seconds, in slices of 20 ms, because worker answers reach the page only
        // while events are being processed.
        QDeadlineTimer deadline(10000);
        while (bridge->pendingRequests() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(bridge->pendingRequests(), 0);
    }

    // The page's events since the last call.
    QVector<Event> take() {
        // Returns a copy and clears the page's list, so each check sees only the events since the
        // previous take().
        QVector<Event> events = page.events;
        page.events.clear();
        return events;
    }

    void request(const QString& paras, const QString& context = QString()) { bridge->VBMache(paras, context); }

    RecordingPage page;
    std::unique_ptr<ScriptBridge> bridge;
};

void expectWrite(const Event& e, const QString& id, const QString& value) {
    EXPECT_EQ(e.kind, Event::Write);
    EXPECT_EQ(e.target, id);
    EXPECT_EQ(e.value, value);
}

void expectScript(const Event& e, const QString& script) {
    EXPECT_EQ(e.kind, Event::Script);
    EXPECT_EQ(e.value, script);
}

const QString chatData = QStringLiteral("{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',Iid:7,Wxaddtime:'%1'}");

// extra is appended after WbEle, which is how a test adds fields such as Jcontrl.
QString chatRequest(const QString& time, const QString& extra = QString()) {
    return QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"%1\",WbData:'1',WbEle:''%2}")
        .arg(chatData.arg(time), extra);
}

// Three messages fall on two days; the short form returns only the newest day's contexts, in the
// order they were stored, so "first" is left out.
TEST_F(ScriptBridgeTest, LastMessageFormReadsTheFollowersNewestDay) {
    request(chatRequest(QStringLiteral("2024-05-01 09:00:00")), QStringLiteral("<p>first</p>"));
    request(chatRequest(QStringLiteral("2024-05-02 09:00:00")), QStringLiteral("<p>second</p>"));
    request(chatRequest(QStringLiteral("2024-05-02 10:00:00")), QStringLiteral("<p>third</p>"));
    take();

    request(QStringLiteral("-VBWxChats,x,u1,7,bg1,o1"));
    auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("<p>second</p><p>third</p>"));
    expectScript(events[1], QStringLiteral("AddLastChats()"));

    // Another agent of the same user sees nothing of it.
    request(QStringLiteral("-VBWxChats,x,u1,8,bg1,o1"));
    events = take();
    ASSERT_EQ(events.size(), 2);
    // An unknown agent still gets two events: an empty write followed by the script.
    expectWrite(events[0], QStringLiteral("VbData"), QString());
}

// The visitor record keeps its follower in c, and v9 in the last short-form field finds it even
// though the account and follower fields are empty.
TEST_F(ScriptBridgeTest, LastMessageFormForAVisitor) {
    request(QStringLiteral("{Tname:'VBFkChats',Act:'add',JData:\"{a:1,b:'x',c:'v9',h:'2024-05-03 08:00:00',"
                           "Wxuserid:'u1',Iid:7}\"}"),
            QStringLiteral("hello 'visitor'"));
    take();
    request(QStringLiteral("-VBFkChats,,u1,7,,v9"));
    const auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("hello 'visitor'"));
    expectScript(events[1], QStringLiteral("FkLastChats()"));
}

// A kind other than VBWxChats or VBFkChats, and a bare dash, write an empty VbData with no script;
// a known kind with too few fields still calls its own script.
TEST_F(ScriptBridgeTest, LastMessageFormOfOtherKindsOrTooFewFields) {
    const struct {
        const char* paras;
        const char* script; // nullptr: no script
    } cases[] = {
        {"-VBWxUse,1,u1,7,bg1,o1", nullptr},
        {"-", nullptr},
        {"-VBWxChats,x,u1", "AddLastChats()"},
        {"-VBFkChats", "FkLastChats()"},
    };
    for (const auto& c : cases) {
        request(QString::fromUtf8(c.paras));
        const auto events = take();
        ASSERT_EQ(events.size(), c.script ? 2 : 1) << c.paras;
        expectWrite(events[0], QStringLiteral("VbData"), QString());
        if (c.script)
            expectScript(events[1], QString::fromUtf8(c.script));
    }
}

// Unparsable text, an unclosed object, bare script and an object followed by more script produce
// no event at all, not even an empty write.
TEST_F(ScriptBridgeTest, RequestsThatDoNotParseChangeNothing) {
    for (const char* paras : {"", "{Tname:'VBWxUse'", "alert(1)", "{Tname:'VBWxUse'};alert(1)"}) {
        request(QString::fromUtf8(paras));
        EXPECT_TRUE(take().isEmpty()) << paras;
    }
}

// A request without Tname still answers "[]" into VbData and calls the callback with an empty
// string.
TEST_F(ScriptBridgeTest, RequestWithoutTnameOrUnknownTargetAnswersEmpty) {
    request(QStringLiteral("{WbData:'1',WbEle:'',Jcontrl:\"{JPra:'1',JFun:'cb'}\"}"));
    auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
    expectScript(events[1], QStringLiteral("cb('')"));

    // An unknown target without Jcontrl writes "[]" and runs no script.
    request(QStringLiteral("{Tname:'VBWbTel',Act:'sel',JData:'{}',WbData:'1',WbEle:''}"));
    events = take();
    ASSERT_EQ(events.size(), 1);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
}

TEST_F(ScriptBridgeTest, RecordRequestsReachTheStoreWithTheirContext) {
    const QString follower = QStringLiteral("{userid:'u1',n:'bg1',openid:'o1',Iid:7,nickname:'Ann'}");
    const QString add =
        QStringLiteral("{Tname:'VBWxUse',Act:'add',JData:\"%1\",WbData:'1',WbEle:'added'}").arg(follower);
    // Adding the same follower twice writes 1 and then 0 into the element named by WbEle.
    request(add);
    request(add);
    auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("added"), QStringLiteral("1"));
    expectWrite(events[1], QStringLiteral("added"), QStringLiteral("0"));

    // The context becomes the remark; the list reaches the callback intact.
    request(QStringLiteral("{Tname:'VBWxUse',Act:'UpdateBk',JData:\"{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',Iid:7}\"}"),
            QStringLiteral("VIP \"O'Neil\""));
    // The UpdateBk request produces no event, so the two events that follow both come from
    // LimitSel.
    request(QStringLiteral("{Tname:'VBWxUse',Act:'LimitSel',JData:\"{Wxuserid:'u1',Iid:7}\",WbData:'1',WbEle:'',"
                           "Jcontrl:\"{JPra:'1',JFun:'showList'}\"}"));
    events = take();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].target, QStringLiteral("VbData"));
    // The written value must parse back into a list with one row that holds both the remark and
    // the nickname.
    const auto list = JsonReader::parse(events[0].value);
    ASSERT_TRUE(list.has_value()) << events[0].value.toStdString();
    EXPECT_EQ(list->length(), 1);
    EXPECT_EQ(list->at(0).text(QStringLiteral("Remark")), QStringLiteral("VIP \"O'Neil\""));
    EXPECT_EQ(list->at(0).text(QStringLiteral("nickname")), QStringLiteral("Ann"));
    EXPECT_TRUE(events[1].value.startsWith(QLatin1String("showList('{")));

    // A request without Act or with an action in other letter case answers empty.
    request(QStringLiteral("{Tname:'VBWxUse',JData:\"%1\",WbEle:''}").arg(follower));
    // Act values are matched with their exact letter case, so "Add" is treated like a missing
    // action.
    request(QStringLiteral("{Tname:'VBWxUse',Act:'Add',JData:\"%1\",WbEle:''}").arg(follower));
    events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
    expectWrite(events[1], QStringLiteral("VbData"), QStringLiteral("[]"));
}

TEST_F(ScriptBridgeTest, ServiceTargetsWithoutServicesAnswerEmpty) {
    // Without setServices, every service target writes "[]" at once and nothing is left pending.
    for (const char* tname : {"VBIsWx", "VBIpTArea", "VBTongBu", "VBWxFileUp", "VBPic"}) {
        request(QStringLiteral("{Tname:'%1',Act:'1.2.3.4',JData:\"{bgturl:'http://x/'}\",WbData:'1',WbEle:''}")
                    .arg(QLatin1String(tname)));
        EXPECT_EQ(bridge->pendingRequests(), 0) << tname;
        const auto events = take();
        ASSERT_EQ(events.size(), 1) << tname;
        expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
    }
}

TEST_F(ScriptBridgeTest, LocalServiceTargets) {
    FakeServices services;
    bridge->setServices(&services);
    // VBIpTArea takes the address from Act and writes the area into the WbEle element before
    // VBMache returns.
    request(QStringLiteral("{Tname:'VBIpTArea',Act:'1.2.3.4',WbData:'1',WbEle:'area'}"));
    auto events = take();
    ASSERT_EQ(events.size(), 1);
    expectWrite(events[0], QStringLiteral("area"), QStringLiteral("中国北京"));

    // Only web addresses are opened.
    for (const char* address : {"https://pic.example.com/a.jpg", "http://10.0.0.1/b.png", "file:///bin/sh",
                                "/usr/bin/xterm", "javascript:alert(1)", ""}) {
        request(
            QStringLiteral("{Tname:'VBPic',JData:\"{bgturl:'%1'}\",WbData:'1',WbEle:''}").arg(QLatin1String(address)));
        events = take();
        ASSERT_EQ(events.size(), 1);
        expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
    }
    // Only the http and https addresses reach openUrl, while every VBPic request answers "[]".
    EXPECT_EQ(services.opened,
              QStringList({QStringLiteral("https://pic.example.com/a.jpg"), QStringLiteral("http://10.0.0.1/b.png")}));
}

TEST_F(ScriptBridgeTest, FileUploadAddsTheChosenPath) {
    FakeServices services;
    bridge->setServices(&services);
    const QString upload = QStringLiteral("{Tname:'VBWxFileUp',JData:\"{n:'bg1'}\",WbData:'1',WbEle:'',"
                                          "Jcontrl:\"{JPra:'1',JFun:'uploaded'}\"}");
    // Cancelled dialog: empty answer, at once.
    request(upload);
    EXPECT_EQ(bridge->pendingRequests(), 0);
    auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
    expectScript(events[1], QStringLiteral("uploaded('')"));

    // The path holds a double quote and a backslash, and the reply ends in a newline, to test
    // escaping and trimming in the answer.
    services.chosenFile = QStringLiteral("/home/agent/my \"pic\"\\1.jpg");
    services.uploadReply = QStringLiteral("{\"type\":\"image\",\"media_id\":\"M1\"}\n");
    request(upload);
    EXPECT_TRUE(take().isEmpty()); // the upload runs on a worker
    waitForAnswers();
    events = take();
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(services.onWorker);
    EXPECT_TRUE(services.dbOpen);
    EXPECT_EQ(services.uploadedAccount, QStringLiteral("bg1"));
    const QString written = events[0].value;
    ASSERT_TRUE(written.startsWith(QLatin1Char('[')) && written.endsWith(QLatin1Char(']')));
    // The answer is the upload's JSON object wrapped in brackets, with ImgUrl added after the
    // upload's own keys and holding the chosen path.
    const auto reply = JsonReader::parse(written.mid(1, written.size() - 2));
    ASSERT_TRUE(reply.has_value()) << written.toStdString();
    EXPECT_EQ(reply->keys(), QStringList({"type", "media_id", "ImgUrl"}));
    EXPECT_EQ(reply->text(QStringLiteral("ImgUrl")), services.chosenFile);

    // The page call returns while the dialog is open; the request goes on
    // when the agent has chosen.
    services.holdDialog = true;
    services.uploadReply = QStringLiteral("{\"media_id\":\"M2\"}");
    request(upload);
    // The request counts as pending while the dialog is still open, before any worker has started.
    EXPECT_EQ(bridge->pendingRequests(), 1);
    EXPECT_TRUE(take().isEmpty());
    ASSERT_TRUE(services.pendingDialog);
    services.answerDialog();
    waitForAnswers();
    events = take();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].value,
              QStringLiteral("[{\"media_id\":\"M2\",\"ImgUrl\":\"%1\"}]").arg(jsonEscape(services.chosenFile)));
    services.holdDialog = false;

    // An upload that answers nothing gives an empty answer.
    services.uploadReply.clear();
    // An empty upload reply still goes through a worker and then answers "[]".
    request(upload);
    waitForAnswers();
    events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[]"));
}

TEST_F(ScriptBridgeTest, ServerRequestsOverlapAndEachGetsItsOwnAnswer) {
    FakeServices services;
    // The gate starts without permits, so both synchronisations block inside synchronise until the
    // test releases them one at a time.
    QSemaphore gate;
    services.gate = &gate;
    bridge->setServices(&services);
    request(QStringLiteral("{Tname:'VBTongBu',Act:'fans',Tag:'first',WbData:'1',WbEle:'one',"
                           "Jcontrl:\"{JPra:'3',JFun:'done',JQt:'A'}\"}"));
    request(QStringLiteral("{Tname:'VBTongBu',Act:'msgs',Tag:'second',WbData:'1',WbEle:'two',"
                           "Jcontrl:\"{JPra:'3',JFun:'done',JQt:'B'}\"}"));
    // Both wait on their workers; the caller's thread is free.
    EXPECT_EQ(bridge->pendingRequests(), 2);
    EXPECT_TRUE(take().isEmpty());

    gate.release(1);
    QDeadlineTimer deadline(10000);
    // Two events, a write and its callback, mean the request released first has finished.
    while (page.events.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(bridge->pendingRequests(), 1);
    // A local request runs while a server request is still out.
    request(QStringLiteral("{Tname:'VBIpTArea',Act:'1.2.3.4',WbData:'1',WbEle:'area'}"));
    gate.release(1);
    waitForAnswers();

    const auto events = take();
    ASSERT_EQ(events.size(), 5);
    // Whichever finished first, each answer went with its own request.
    for (int i : {0, 3}) {
        ASSERT_EQ(events[i].kind, Event::Write);
        const bool first = events[i].target == QLatin1String("one");
        EXPECT_EQ(events[i].value, first ? QStringLiteral("fans:first") : QStringLiteral("msgs:second"));
        // With JPra '3' the callback receives the answer, the marker "|_movari_|" and the JQt
        // value joined into one string.
        expectScript(events[i + 1], first ? QStringLiteral("done('fans:first|_movari_|A')")
                                          : QStringLiteral("done('msgs:second|_movari_|B')"));
    }
    EXPECT_NE(events[0].target, events[3].target);
    expectWrite(events[2], QStringLiteral("area"), QStringLiteral("中国北京"));
    EXPECT_TRUE(services.onWorker);
    EXPECT_TRUE(services.dbOpen);
}

// The page's renderer ended while requests were out: their answers are not
// written into the page that is loaded in its place; later requests are answered.
TEST_F(ScriptBridgeTest, AnswersForAPageThatIsGoneAreDropped) {
    FakeServices services;
    QSemaphore gate;
    services.gate = &gate;
    services.holdDialog = true;
    services.chosenFile = QStringLiteral("/tmp/a.jpg");
    bridge->setServices(&services);
    request(QStringLiteral("{Tname:'VBTongBu',Act:'fans',Tag:'old',WbData:'1',WbEle:'one',"
                           "Jcontrl:\"{JPra:'1',JFun:'done'}\"}"));
    request(QStringLiteral("{Tname:'VBWxFileUp',JData:\"{n:'bg1'}\",WbData:'1',WbEle:'',"
                           "Jcontrl:\"{JPra:'1',JFun:'uploaded'}\"}"));
    ASSERT_EQ(bridge->pendingRequests(), 2);

    // After dropPendingAnswers the blocked synchronisation still finishes and the held dialog is
    // still answered, but nothing is written to the page and the upload never starts.
    bridge->dropPendingAnswers();
    gate.release(1);
    services.answerDialog();
    waitForAnswers();
    EXPECT_TRUE(take().isEmpty());
    // pendingRequests still falls to zero, so dropped requests are no longer counted.
    EXPECT_TRUE(services.uploadedPath.isEmpty()); // the upload for the old page is not started

    // The new page's own requests are answered as usual.
    request(QStringLiteral("{Tname:'VBTongBu',Act:'msgs',Tag:'new',WbData:'1',WbEle:'two',"
                           "Jcontrl:\"{JPra:'1',JFun:'done'}\"}"));
    gate.release(1);
    waitForAnswers();
    const auto events = take();
    ASSERT_EQ(events.size(), 2);
    expectWrite(events[0], QStringLiteral("two"), QStringLiteral("msgs:new"));
}

TEST_F(ScriptBridgeTest, WorkersStartingOnANewDatabaseAllGetAConnection) {
    // The first requests of a fresh program directory all go to workers at once.
    FakeServices services;
    bridge->setServices(&services);
    // Eight requests without Tag each answer "aN:" into element eN, so the answer for every
    // element can be derived from its name.
    constexpr int Requests = 8;
    for (int i = 0; i < Requests; ++i)
        request(QStringLiteral("{Tname:'VBTongBu',Act:'a%1',WbData:'1',WbEle:'e%1'}").arg(i));
    waitForAnswers();
    const auto events = take();
    ASSERT_EQ(events.size(), Requests);
    for (const Event& e : events)
        EXPECT_EQ(e.value, QString(e.target).replace(u'e', u'a') + QLatin1Char(':')) << e.target.toStdString();
    // dbOpen stays true only if every worker had an open connection, including those that started
    // while the new database was being created.
    EXPECT_TRUE(services.dbOpen);
}

TEST_F(ScriptBridgeTest, ReachabilityAnswersZeroWhenThePlatformAnswers) {
    FakeServices services;
    bridge->setServices(&services);
    for (bool reachable : {true, false}) {
        services.reachable = reachable;
        request(QStringLiteral("{Tname:'VBIsWx',WbData:'1',WbEle:'wx'}"));
        waitForAnswers();
        const auto events = take();
        ASSERT_EQ(events.size(), 1);
        // The value is the reverse of the flag: a reachable platform writes "0".
        expectWrite(events[0], QStringLiteral("wx"), reachable ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST_F(ScriptBridgeTest, StoredMessageWithReadReceiptRunsOnAWorker) {
    FakeServices services;
    FakeHooks hooks;
    services.hooks = &hooks;
    bridge->setServices(&services);

    // A plain add makes no server call, so the hooks are not used.
    request(chatRequest(QStringLiteral("2024-05-02 09:00:00")), QStringLiteral("<p>local</p>"));
    EXPECT_EQ(bridge->pendingRequests(), 0); // no server call: answered at once
    EXPECT_EQ(hooks.readReceipts, 0);

    const QString withReceipt = QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"%1\",WbData:'1',WbEle:''}")
                                    .arg(QStringLiteral("{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',Iid:7,isload:'1',"
                                                        "Wxaddtime:'2024-05-02 10:00:00'}"));
    // isload '1' sends the store to a worker, which calls markRead with the follower's Wxopenid.
    request(withReceipt, QStringLiteral("<p>read</p>"));
    EXPECT_EQ(bridge->pendingRequests(), 1);
    waitForAnswers();
    EXPECT_EQ(hooks.readReceipts, 1);
    EXPECT_TRUE(hooks.onWorker);
    EXPECT_TRUE(hooks.dbOpen);
    EXPECT_EQ(hooks.lastOpenid, QStringLiteral("o1"));
    take();

    // Both messages are in the day's row, whichever connection stored them.
    request(QStringLiteral("-VBWxChats,x,u1,7,bg1,o1"));
    const auto events = take();
    ASSERT_FALSE(events.isEmpty());
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("<p>local</p><p>read</p>"));
}

TEST_F(ScriptBridgeTest, DatabaseThatCannotBeOpenedIsReported) {
    // Writes 4096 bytes that are not a database in place of the database file before the first
    // request opens it.
    writeBytes(QStringLiteral("\\ldb.dll"), QByteArray(4096, 'x')); // not a database
    QStringList reported;
    bridge->setOpenFailureHandler([&](const QString& message) { reported << message; });
    request(chatRequest(QStringLiteral("2024-05-02 09:00:00")), QStringLiteral("<p>x</p>"));
    // The handler runs once, with a message that names the database file.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("ldb.dll"))) << reported[0].toStdString();
    // Not the answer of a stored message ("[]").
    const auto events = take();
    ASSERT_EQ(events.size(), 1);
    // Instead of the usual answer the page gets the not-opened form in VbData.
    expectWrite(events[0], QStringLiteral("VbData"), QStringLiteral("[1|本地数据库无法打开]"));
}

} // namespace
