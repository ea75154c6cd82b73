#include "FakeTimerSource.h"
#include "TempHome.h"

#include "platform/Browser.h"
#include "pagerecorder/RecordingPage.h"
#include "standins/StandinServer.h"
#include "system/DownloadTarget.h"
#include "system/Feedback.h"
#include "system/FileDownload.h"
#include "system/Maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;
using namespace movari::standins;

namespace {

// Names the page may give and where each lands inside the downloads folder ("" = refused).
TEST(DownloadTargetTest, NamesStayInsideTheDownloadsFolder) {
    const QString base = QStringLiteral("/srv/prog/downloads");
    // Accepted forms are nested folders, backslashes read as separators, non-ASCII names and a
    // trailing slash that is dropped. Refused forms are blank names, any ".." or "." segment,
    // absolute, drive and UNC forms, colons and control characters.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"report.xls", "/srv/prog/downloads/report.xls"},
        {"a/b/c.txt", "/srv/prog/downloads/a/b/c.txt"},
        {"a\\b.txt", "/srv/prog/downloads/a/b.txt"},
        {"客户资料.txt", "/srv/prog/downloads/客户资料.txt"},
        {"", ""},
        {"   ", ""},
        {"../x.txt", ""},
        {"a/../../x.txt", ""},
        {"a/../x.txt", ""},
        {"..\\x.txt", ""},
        {"a\\..\\..\\x.txt", ""},
        {"...", ""},
        {". ./x", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"\\\\server\\share\\x", ""},
        {"C:\\Windows\\x.dll", ""},
        {"c:x.txt", ""},
        {"x.txt:stream", ""},
        {"a/./b.txt", ""},
        {"bad\nname", ""},
        {"a/", "/srv/prog/downloads/a"},
    };
    for (const auto& c : cases) {
        QString why;
        // resolve returns the full path, or an empty string with the reason written through the
        // last argument.
        const QString got = DownloadTarget::resolve(base, QString::fromUtf8(c.name), &why);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name;
        // A refusal must always come with a reason; for an accepted name the reason is not
        // checked.
        if (got.isEmpty()) {
            EXPECT_FALSE(why.isEmpty()) << c.name;
        }
    }
}

// Each test gets a fresh temporary home through TempHome's dir().
class DownloadTest : public TempHome {};

TEST_F(DownloadTest, ExistingFilesAreKeptAndTheNextFreeNameIsTaken) {
    // Only /files/a.txt has content; any other path is answered with not found.
    StandinServer server([](const RecordedRequest& r) {
        if (r.path() == QLatin1String("/files/a.txt"))
            return StandinReply::text(QStringLiteral("new content"), "UTF-8");
        return StandinReply::notFound();
    });
    // A zero from start fails the test before any download is tried.
    ASSERT_NE(server.start(), 0);
    // The folder is created by hand so that an older a.txt is already there before the first
    // download.
    const QString folder = DownloadTarget::folder(dir());
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile old(folder + QStringLiteral("/a.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    FileDownload download(dir(), 10000);
    ASSERT_TRUE(download.download(server.baseUrl() + QStringLiteral("/files/a.txt"), QStringLiteral("a.txt")));
    // a.txt is taken, so the first download is saved as "a (1).txt" rather than overwriting it.
    EXPECT_EQ(download.savedPath(), folder + QStringLiteral("/a (1).txt"));
    // The backslash makes "sub" a folder; sub/a.txt is free, so it keeps its plain name.
    ASSERT_TRUE(download.download(server.baseUrl() + QStringLiteral("/files/a.txt"), QStringLiteral("sub\\a.txt")));
    EXPECT_EQ(download.savedPath(), folder + QStringLiteral("/sub/a.txt"));
    // a.txt and "a (1).txt" are both taken now, so the counter moves on to "a (2).txt".
    ASSERT_TRUE(download.download(server.baseUrl() + QStringLiteral("/files/a.txt"), QStringLiteral("a.txt")));
    EXPECT_EQ(download.savedPath(), folder + QStringLiteral("/a (2).txt"));

    // The file that was there first still holds its own bytes, and the new content went to the
    // numbered name.
    QFile old(folder + QStringLiteral("/a.txt"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content"));
    QFile fresh(folder + QStringLiteral("/a (1).txt"));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), QByteArray("new content"));
}

TEST_F(DownloadTest, FailuresWriteNothingAndAnswerFalse) {
    StandinServer server([](const RecordedRequest&) { return StandinReply::notFound(); });
    ASSERT_NE(server.start(), 0);
    // The first case fails at the server. The other three fail on the name or the address alone.
    const struct {
        const char* label;
        QString address;
        QString name;
    } cases[] = {
        {"server says not found", server.baseUrl() + QStringLiteral("/missing"), QStringLiteral("m.txt")},
        {"escaping name", server.baseUrl() + QStringLiteral("/missing"), QStringLiteral("../m.txt")},
        {"local file address", QStringLiteral("file:///etc/hostname"), QStringLiteral("h.txt")},
        {"not an address", QStringLiteral("nonsense"), QStringLiteral("n.txt")},
    };
    // Taken before the cases so that only their own requests are counted.
    const int before = server.requestCount();
    for (const auto& c : cases) {
        // A new FileDownload for each case, so lastError can only come from that case.
        FileDownload download(dir(), 10000);
        EXPECT_FALSE(download.download(c.address, c.name)) << c.label;
        EXPECT_FALSE(download.lastError().isEmpty()) << c.label;
    }
    // Only the first case reached the server: the others were refused before asking.
    EXPECT_EQ(server.requestCount(), before + 1);
    // No file in the downloads folder, and no m.txt at the top of the home either.
    const QDir folder(DownloadTarget::folder(dir()));
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(dir()).filePath(QStringLiteral("m.txt"))));
}

// The answer goes to disk as it arrives, up to the limit: over it, the
// download stops and leaves nothing behind, not even its temporary file.
TEST_F(DownloadTest, AnswersOverTheLimitAreStoppedAndLeaveNothing) {
    // /big is answered with 5000 characters and every other path with 900, on either side of the
    // 1000-byte limit used below.
    StandinServer server([](const RecordedRequest& request) {
        return StandinReply::text(QString(request.path() == QLatin1String("/big") ? 5000 : 900, QLatin1Char('x')),
                                  "utf-8");
    });
    ASSERT_NE(server.start(), 0);
    const QDir folder(DownloadTarget::folder(dir()));
    {
        // The third argument is the size limit, as the expected error text shows.
        FileDownload download(dir(), 10000, 1000);
        EXPECT_FALSE(download.download(server.baseUrl() + QStringLiteral("/big"), QStringLiteral("big.txt")));
        EXPECT_TRUE(download.lastError().contains(QStringLiteral("larger than 1000 bytes")))
            << download.lastError().toStdString();
        // Hidden is included so that a leftover dot-named temporary file would also be found.
        EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    FileDownload download(dir(), 10000, 1000);
    ASSERT_TRUE(download.download(server.baseUrl() + QStringLiteral("/small"), QStringLiteral("small.txt")));
    // 900 bytes is under the limit, so the whole answer is kept.
    EXPECT_EQ(QFileInfo(download.savedPath()).size(), 900);
    // The saved file has no read permission for its group or for others.
    EXPECT_EQ(QFileInfo(download.savedPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

// A browser whose notice page answers from a table.
class NoticeBrowser : public Browser {
public:
    // Only records the address; nothing loads, so the test decides when the page completes or
    // fails.
    void navigate(const QUrl& url) override { navigated << url; }
    void stop() override {}
    // The last address navigated to, or an empty URL before any.
    QUrl url() const override { return navigated.isEmpty() ? QUrl() : navigated.last(); }
    bool isBusy() const override { return false; }
    Page& page() override { return rec; }
    void readDocumentHtml(std::function<void(QString)> done) override { done(QString()); }
    // Stands in for a finished load of the current address.
    void complete() { Q_EMIT documentComplete(url(), true); }
    // rec answers property reads from its table and records the scripts run on the page in events.
    RecordingPage rec;
    QList<QUrl> navigated;
};

// Members are built in declaration order, so timers and browser exist before check is constructed
// with timers. The spies are attached right after check.
struct UpgradeFixture : ::testing::Test {
    FakeTimerSource timers;
    NoticeBrowser browser;
    // "2.5.9" is the running version that published versions are compared with.
    UpgradeCheck check{QStringLiteral("2.5.9"), timers};
    QSignalSpy newer{&check, &UpgradeCheck::newerVersion};
    QSignalSpy current{&check, &UpgradeCheck::upToDate};
    // Sets the two values the notice page answers with; empty strings stand for nothing published
    // yet.
    void publish(const QString& version, const QString& address) {
        browser.rec.properties[QStringLiteral("ad.last_version")] = version;
        browser.rec.properties[QStringLiteral("ad.upgrade_url")] = address;
    }
};

TEST_F(UpgradeFixture, NewerVersionIsAnnouncedWithItsAddressOnceThePageHasLoaded) {
    publish(QStringLiteral("2.6.0"), QStringLiteral("http://example.test/movari-2.6.0.deb"));
    // The check navigates to the login address with "/ad.jsp" appended.
    check.start(&browser, QStringLiteral("http://login.test"));
    ASSERT_EQ(browser.navigated.size(), 1);
    EXPECT_EQ(browser.navigated.first(), QUrl(QStringLiteral("http://login.test/ad.jsp")));
    // Not read before the page is complete.
    timers.advance(500);
    EXPECT_EQ(newer.count(), 0);
    browser.complete();
    // After the page completes, one poll interval is enough to read the properties. 2.6.0 is newer
    // than 2.5.9, so newerVersion carries the version and the address.
    timers.advance(UpgradeCheck::PollMs);
    ASSERT_EQ(newer.count(), 1);
    EXPECT_EQ(newer.first().at(0).toString(), QStringLiteral("2.6.0"));
    EXPECT_EQ(newer.first().at(1).toString(), QStringLiteral("http://example.test/movari-2.6.0.deb"));
    // Once it has announced a result the check stops, and later ticks emit nothing more.
    EXPECT_FALSE(check.running());
    timers.advance(1000);
    EXPECT_EQ(newer.count(), 1);
    EXPECT_EQ(current.count(), 0);
}

TEST_F(UpgradeFixture, EmptyVersionKeepsReadingUntilOneIsPublished) {
    publish(QString(), QString());
    check.start(&browser, QStringLiteral("http://login.test"));
    browser.complete();
    // An empty version is no answer, so polling goes on with no signal.
    timers.advance(1000);
    EXPECT_TRUE(check.running());
    EXPECT_EQ(newer.count() + current.count(), 0);
    // The published version equals the running one, so the next poll emits upToDate even though no
    // address is given.
    publish(QStringLiteral("2.5.9"), QString());
    timers.advance(UpgradeCheck::PollMs);
    ASSERT_EQ(current.count(), 1);
    // upToDateText builds the message from the version the signal carried.
    EXPECT_EQ(UpgradeCheck::upToDateText(current.first().at(0).toString()),
              QStringLiteral("您当前已经是最新版本！版本号 v2.5.9"));
    EXPECT_EQ(newer.count(), 0);
    EXPECT_FALSE(check.running());
}

TEST_F(UpgradeFixture, PageThatDoesNotLoadEndsTheCheck) {
    QSignalSpy failed(&check, &UpgradeCheck::failed);
    check.start(&browser, QStringLiteral("http://login.test"));
    // A failed navigation ends the check with failed before any property is read.
    Q_EMIT browser.navigationFailed(browser.url());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(check.running());
}

class UpgradeStartTest : public TempHome {};

TEST_F(UpgradeStartTest, UpdaterWhenItExistsElseTheAddressInTheBrowser) {
    QStringList started, opened;
    // Both callbacks record their argument and report success, so the outcome depends only on what
    // is in the home.
    const auto start = [&](const QString& p) {
        started << p;
        return true;
    };
    const auto open = [&](const QString& a) {
        opened << a;
        return true;
    };
    const QString address = QStringLiteral("http://example.test/new.deb");
    // No updater: the address goes to the browser.
    EXPECT_EQ(UpgradeStart::run(dir(), QStringLiteral("update"), address, start, open),
              UpgradeStart::Outcome::AddressOpened);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(opened, QStringList{address});

    // A file that is not executable is not started either.
    const QString updater = QDir(dir()).filePath(QStringLiteral("update"));
    {
        // The file exists but has no execute bit, so the address is still opened.
        QFile f(updater);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    opened.clear();
    EXPECT_EQ(UpgradeStart::run(dir(), QStringLiteral("update"), address, start, open),
              UpgradeStart::Outcome::AddressOpened);
    EXPECT_TRUE(started.isEmpty());

    // With owner execute set, the full path of the updater is started and open is not called.
    QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner);
    opened.clear();
    EXPECT_EQ(UpgradeStart::run(dir(), QStringLiteral("update"), address, start, open),
              UpgradeStart::Outcome::UpdaterStarted);
    EXPECT_EQ(started, QStringList{updater});
    EXPECT_TRUE(opened.isEmpty());

    // No updater and no address: nothing is started, and that is said.
    EXPECT_EQ(UpgradeStart::run(dir(), QStringLiteral("other"), QString(), start, open),
              UpgradeStart::Outcome::NothingToStart);
}

// Each second of fake time is one tick of the countdown.
TEST(CacheCleanCountdownTest, ShowsSixtyFirstAndOneLastThenTheCompletion) {
    FakeTimerSource timers;
    CacheCleanCountdown countdown(timers);
    QStringList texts;
    QObject::connect(&countdown, &CacheCleanCountdown::textChanged, [&](const QString& t) { texts << t; });
    QSignalSpy finished(&countdown, &CacheCleanCountdown::finished);
    // The preparing text is shown at once, before any tick.
    countdown.start();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first(), QStringLiteral("系统定了60秒的清理时间...准备中"));
    timers.advance(1000);
    // The first tick shows 60, and each later tick counts down by one.
    EXPECT_EQ(texts.last(), QStringLiteral("约：60秒后完成,Windows可能有弹窗"));
    timers.advance(59 * 1000);
    EXPECT_EQ(texts.last(), QStringLiteral("约：1秒后完成,Windows可能有弹窗"));
    EXPECT_EQ(finished.count(), 0);
    // The 61st tick shows the completion text and emits finished once.
    timers.advance(1000);
    EXPECT_EQ(texts.last(), QStringLiteral("IE缓存清理完成"));
    EXPECT_EQ(finished.count(), 1);
    // One preparing text, 60 countdown texts from 60 to 1, and the completion text.
    EXPECT_EQ(texts.size(), 1 + 60 + 1);
    timers.advance(5000);
    EXPECT_EQ(texts.size(), 1 + 60 + 1);

    // Closed part-way: the countdown stops where it was.
    countdown.start();
    timers.advance(3000);
    countdown.stop();
    const int shown = int(texts.size());
    timers.advance(10000);
    EXPECT_EQ(texts.size(), shown);
    EXPECT_EQ(texts.last(), QStringLiteral("约：58秒后完成,Windows可能有弹窗"));
}

// A report sent while the error page loads goes once it has loaded; one whose
// page never loads is reported as failed, never as sent.
TEST(ProblemReportPageTest, SendsOnceLoadedAndFailsWhenThePageDoesNotLoad) {
    ProblemReport report;
    report.kind = ProblemReport::AgentReport;
    report.account = QStringLiteral("demo");
    // The quote and the closing script tag check how the description is quoted inside the submit
    // script.
    report.description = QStringLiteral("it's broken</script>");
    // Each pass uses a fresh browser and page. One pass completes the load and the other fails it.
    for (const bool loads : {true, false}) {
        NoticeBrowser browser;
        ProblemReportPage page;
        QSignalSpy sent(&page, &ProblemReportPage::submitted);
        QSignalSpy failed(&page, &ProblemReportPage::failed);
        page.open(&browser, QStringLiteral("http://login.test"));
        ASSERT_EQ(browser.navigated.size(), 1);
        EXPECT_EQ(browser.navigated.first(), QUrl(QStringLiteral("http://login.test/save_error.jsp")));
        // A report submitted while the page is still loading is held back.
        page.submit(report);
        EXPECT_EQ(sent.count() + failed.count(), 0) << "nothing decided while the page loads";
        if (loads)
            browser.complete();
        else
            Q_EMIT browser.navigationFailed(browser.url());
        EXPECT_EQ(sent.count(), loads ? 1 : 0);
        EXPECT_EQ(failed.count(), loads ? 0 : 1);
        // Exactly one script runs, and only when the page loaded.
        EXPECT_EQ(browser.rec.events.size(), loads ? 1 : 0);
        if (loads) {
            EXPECT_EQ(browser.rec.events.first().value, ProblemReportPage::submitScript(report));
            // The description goes as a script literal that cannot end the script.
            EXPECT_FALSE(browser.rec.events.first().value.contains(QStringLiteral("</script>")));
            // The script also carries the literal 'sumit'.
            EXPECT_TRUE(browser.rec.events.first().value.contains(QStringLiteral("'sumit'")));
        }
    }
}

} // namespace
