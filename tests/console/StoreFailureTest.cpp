/*
 * Sends ScriptBridge writes to the program's SQLite file while the file is locked, read-only, set
 * to refuse writes or full, and checks how the page is answered. Each test starts a bridge with
 * startBridge and sends requests through VBMache. It then spins the event loop in waitForAnswers
 * until no request is pending and inspects the events that the RecordingPage collected, two per
 * write: the VbData value and then the callback call. A failure must also raise storeWriteFailed,
 * which the tests expect once for a run of failed writes. storedMessages reads the results back on
 * a separate connection.
 */
#include "console/ScriptBridge.h"
#include "pagerecorder/RecordingPage.h"
#include "store/Database.h"
#include "store/Statement.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace movari;

namespace {

using Event = RecordingPage::Event;

// This is the answer a page gets when a write was not stored. It is wrapped in brackets in VbData
// and quoted as the callback's argument.
const QString notStored = QStringLiteral("1|本地数据库写入失败");

// A message for follower o1 at the given time, answered into VbData and to
// the page function "stored".
QString addMessage(const QString& time) {
    // JFun names the callback that receives the answer, and the time is the only part that changes
    // from one call to the next.
    return QStringLiteral("{Tname:'VBWxChats',Act:'add',WbData:'1',WbEle:'',"
                          "JData:\"{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o1',Iid:7,Wxaddtime:'%1'}\","
                          "Jcontrl:\"{JPra:'1',JFun:'stored'}\"}")
        .arg(time);
}

// Another program's connection to the same file, holding its write lock.
class LockHolder {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once. The bridge's writes therefore find the
    // database busy until the lock is released or this object is destroyed.
    explicit LockHolder(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockHolder() {
        release();
        sqlite3_close(m_db);
    }
    // The rollback runs at most once. m_locked makes the destructor's call do nothing after an
    // early release, such as the one from the timer in one test.
    void release() {
        if (m_locked)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_locked = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_locked = true;
};

class StoreFailureTest : public TempHome {
protected:
    // The bridge goes first so its connections close before write access is restored. Both steps
    // come before TempHome removes the directory, which an immutable file would stop.
    void TearDown() override {
        bridge.reset();
        makeDatabaseWritable();
        TempHome::TearDown();
    }

    // A bridge for the program directory, with the busy time given in its service.ini.
    void startBridge(int busyMs, std::function<void(Database&)> setup = nullptr) {
        // StoreBusyMs is how long a write waits on a lock before it is answered as not stored.
        // With 300 ms the held lock outlasts it, and with 20000 ms a release after 300 ms lets
        // every write through.
        writeBytes(QStringLiteral("\\service.ini"),
                   QStringLiteral("[service]\r\nStoreBusyMs=%1\r\n").arg(busyMs).toUtf8());
        bridge = std::make_unique<ScriptBridge>(page, dir());
        // The setup runs on the connections the bridge opens. The fixed clock keeps stored times
        // apart from the real time, and the case's own setup runs after it.
        bridge->setConnectionSetup([setup](Database& db) {
            db.setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); });
            if (setup)
                setup(db);
        });
        QObject::connect(bridge.get(), &ScriptBridge::storeWriteFailed,
                         [this](const QString& message) { failureMessages << message; });
    }

    void waitForAnswers() {
        // This waits up to 30 seconds, processing events in 20 ms slices so that the worker's
        // answers and any timers are delivered on this thread.
        QDeadlineTimer deadline(30000);
        while (bridge->pendingRequests() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(bridge->pendingRequests(), 0);
    }

    // Returns the events so far and empties the list, so each check sees only the answers since
    // the last take.
    QVector<Event> take() { return std::exchange(page.events, {}); }

    // The follower's stored messages, read on a connection of the test's own.
    QString storedMessages() {
        Database db;
        EXPECT_TRUE(db.openProgramDatabase(dir()).isEmpty());
        // group_concat joins every stored content for o1 with no separator, so the whole history
        // can be compared with one expected string.
        Statement select(db, "select group_concat(content,'') from WxMyChats where openid='o1'");
        return select.next() ? select.text(0) : QString();
    }

    // Makes ldb.dll read-only even for root; false when the system refuses.
    bool makeDatabaseReadOnly() {
        const QString file = path(QStringLiteral("ldb.dll"));
        // chattr +i sets the immutable attribute, which stops writes even by root. The path is
        // remembered only when this succeeds, so that makeDatabaseWritable clears only what was
        // set.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) == 0) {
            m_immutable = file;
            return true;
        }
        // Without chattr, removing the write bits is the fallback, which does not hold for root.
        // The writability check then reports false.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return !QFileInfo(file).isWritable();
    }

    void makeDatabaseWritable() {
        if (!m_immutable.isEmpty())
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_immutable});
        m_immutable.clear();
        QFile::setPermissions(path(QStringLiteral("ldb.dll")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Each request answered the failure form, into VbData and to its callback.
    void expectEachAnsweredNotStored(const QVector<Event>& events, int requests) {
        // There are two events per request, in request order: the VbData value, then the callback
        // script.
        ASSERT_EQ(events.size(), 2 * requests);
        for (int i = 0; i < requests; ++i) {
            EXPECT_EQ(events[2 * i].target, QStringLiteral("VbData"));
            EXPECT_EQ(events[2 * i].value, QLatin1Char('[') + notStored + QLatin1Char(']'));
            EXPECT_EQ(events[2 * i + 1].value, QStringLiteral("stored('%1')").arg(notStored));
        }
    }

    RecordingPage page;
    std::unique_ptr<ScriptBridge> bridge;
    QStringList failureMessages;

private:
    QString m_immutable;
};

TEST_F(StoreFailureTest, LockHeldPastTheBusyTimeIsAnsweredAsNotStored) {
    startBridge(300);
    bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:00:00")), QStringLiteral("<p>before</p>"));
    // The first message is stored before the lock, which gives a known row to check afterwards.
    ASSERT_EQ(take().size(), 2);

    auto lock = std::make_unique<LockHolder>(path(QStringLiteral("ldb.dll")));
    for (int i = 1; i <= 3; ++i)
        bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:0%1:00").arg(i)), QStringLiteral("<p>%1</p>").arg(i));
    // The page call came back without an answer: the requests wait on a worker.
    EXPECT_EQ(bridge->pendingRequests(), 3);
    // No event has arrived yet, because the answers come later through the event loop.
    EXPECT_TRUE(page.events.isEmpty());
    waitForAnswers();
    expectEachAnsweredNotStored(take(), 3);
    // The agent is told once, with the file and the engine's reason.
    ASSERT_EQ(failureMessages.size(), 1);
    EXPECT_TRUE(failureMessages[0].contains(QStringLiteral("ldb.dll"))) << failureMessages[0].toStdString();
    EXPECT_TRUE(failureMessages[0].contains(QStringLiteral("locked"))) << failureMessages[0].toStdString();

    // Dropping the lock rolls back its empty transaction, so only the message stored before the
    // lock is in the file.
    lock.reset();
    EXPECT_EQ(storedMessages(), QStringLiteral("<p>before</p>"));
    // Once the lock is gone, writes store and answer as before.
    bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:05:00")), QStringLiteral("<p>after</p>"));
    waitForAnswers();
    const auto events = take();
    ASSERT_EQ(events.size(), 2);
    // "[]" is the VbData answer for a stored write, as against the bracketed failure text.
    EXPECT_EQ(events[0].value, QStringLiteral("[]"));
    EXPECT_EQ(storedMessages(), QStringLiteral("<p>before</p><p>after</p>"));
    EXPECT_EQ(failureMessages.size(), 1);
}

TEST_F(StoreFailureTest, LockReleasedWithinTheBusyTimeStoresEveryMessageInOrder) {
    startBridge(20000);
    bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:00:00")), QStringLiteral("<p>0</p>"));
    take();

    LockHolder lock(path(QStringLiteral("ldb.dll")));
    for (int i = 1; i <= 4; ++i)
        bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:0%1:00").arg(i)), QStringLiteral("<p>%1</p>").arg(i));
    EXPECT_EQ(bridge->pendingRequests(), 4);
    // The timer fires while waitForAnswers processes events, so the lock is released while the
    // four writes are still waiting.
    QTimer::singleShot(300, [&lock] { lock.release(); });
    waitForAnswers();

    const auto events = take();
    ASSERT_EQ(events.size(), 8);
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(events[i].value, QStringLiteral("[]"));
        EXPECT_EQ(events[i + 1].value, QStringLiteral("stored('')"));
    }
    EXPECT_EQ(storedMessages(), QStringLiteral("<p>0</p><p>1</p><p>2</p><p>3</p><p>4</p>"));
    EXPECT_TRUE(failureMessages.isEmpty());
}

TEST_F(StoreFailureTest, ReadOnlyOrFullDatabaseAnswersNotStored) {
    // These 200000 characters cannot fit once the page count is capped at its current value.
    const QString big = QString(200000, QLatin1Char('x'));
    const struct {
        const char* name;
        std::function<void(Database&)> setup;
        bool readOnlyFile;
        QString context;
    } cases[] = {
        {"read-only file", nullptr, true, QStringLiteral("<p>new</p>")},
        {"engine set to refuse writes", [](Database& db) { db.execute("PRAGMA query_only=ON"); }, false,
         QStringLiteral("<p>new</p>")},
        {"no room for the message",
         [](Database& db) {
             // max(..., 1) keeps the cap at one page or more. Capping at the current count leaves
             // no room for a new page.
             Statement count(db, "select max(page_count, 1) from pragma_page_count");
             const qint64 pages = count.scalar();
             db.execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages).toUtf8().constData());
         },
         false, big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no database. The previous bridge closes first so the file can be
        // removed, and then one message is stored as "<p>old</p>".
        bridge.reset();
        QFile::remove(path(QStringLiteral("ldb.dll")));
        failureMessages.clear();
        startBridge(300);
        bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:00:00")), QStringLiteral("<p>old</p>"));
        take();
        if (c.readOnlyFile) {
            bridge.reset(); // the file's last connection closes, leaving no journal beside it
            // When the file cannot be made read-only here, the case is reported as failed and the
            // next case runs.
            if (!makeDatabaseReadOnly()) {
                ADD_FAILURE() << "the database file could not be made read-only here";
                continue;
            }
        }
        // A second bridge opens the prepared file with the case's setup, which applies only to
        // this bridge's connections.
        startBridge(300, c.setup);

        for (int i = 1; i <= 2; ++i)
            bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:0%1:00").arg(i)), c.context);
        waitForAnswers();
        expectEachAnsweredNotStored(take(), 2);
        // Two failed writes give the agent one failure message.
        EXPECT_EQ(failureMessages.size(), 1);

        // Reads still answer.
        bridge->VBMache(QStringLiteral("-VBWxChats,x,u1,7,bg1,o1"));
        const auto events = take();
        ASSERT_FALSE(events.isEmpty());
        // The first event of a read is the stored content, so the earlier message is still
        // readable.
        EXPECT_EQ(events[0].value, QStringLiteral("<p>old</p>"));
        // The bridge closes before write access is restored, and the check then reads through a
        // new connection.
        bridge.reset();
        makeDatabaseWritable();
        EXPECT_EQ(storedMessages(), QStringLiteral("<p>old</p>"));
    }
}

} // namespace

namespace {

// A value far over the limit is not stored; the page hears so as from any write that failed.
TEST_F(StoreFailureTest, OversizedRequestIsAnsweredAsNotStored) {
    startBridge(200);
    // This content is one character over the bridge's request limit.
    const QString big(ScriptBridge::MaxRequestChars + 1, QLatin1Char('x'));
    bridge->VBMache(addMessage(QStringLiteral("2024-05-06 09:00:00")), big);
    waitForAnswers();
    expectEachAnsweredNotStored(take(), 1);
    // Nothing reaches the database, and the agent is still told of the failure once.
    EXPECT_EQ(storedMessages(), QString());
    ASSERT_EQ(failureMessages.size(), 1);
}

} // namespace
