// The screenshot portal client against a stand-in portal on a private session
// bus: the picture, each way a request can end, and which picture files go.

#include "PortalTestSupport.h"
#include "PrivateBus.h"

#include "EventWait.h"
#include "platform/portal/PortalScreenshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using movari::PortalScreenshot;
using Failure = PortalScreenshot::Failure;

namespace {

// What one request's signals reported: signalCount adds up both captured and failed, so a test can
// check that exactly one signal came. picture stays empty when the request failed. failure is the
// portal's lastFailure() as it stood when failed fired.
struct Outcome {
    int signalCount = 0;
    std::optional<QImage> picture;
    Failure failure = Failure::None;
    QString reason;
    QString agentMessage;
};

// True when any UTF-16 code unit is at or above 0x2E80, which includes characters other than
// Chinese ones. The reason text must contain none of these, while the agent message begins with a
// Chinese prefix.
bool hasChinese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

// Connects to a request's signals and keeps what they said (until the connections are dropped).
QList<QMetaObject::Connection> record(PortalScreenshot& portal, Outcome& outcome) {
    QList<QMetaObject::Connection> connections;
    // Both lambdas capture by reference, so the connections must not outlive outcome or portal;
    // run() disconnects them before it returns.
    connections << QObject::connect(&portal, &PortalScreenshot::captured, [&outcome](const QImage& picture) {
        ++outcome.signalCount;
        outcome.picture = picture;
    });
    connections << QObject::connect(&portal, &PortalScreenshot::failed,
                                    [&outcome, &portal](const QString& reason, const QString& agentMessage) {
                                        ++outcome.signalCount;
                                        // lastFailure() is read inside the slot, so the value
                                        // recorded is the one that belongs to this signal, before
                                        // a later request can change it.
                                        outcome.failure = portal.lastFailure();
                                        outcome.reason = reason;
                                        outcome.agentMessage = agentMessage;
                                    });
    return connections;
}

// A second signal would come straight after the first: the events are run a little longer.
void settle(int ms = 200) {
    // The condition is never true, so events are pumped for the whole ms; any second signal queued
    // behind the first gets delivered and counted.
    waitForEvents([] { return false; }, ms);
}

class PortalScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = m_bus.start();
        // No usable private bus means the test is skipped with the reason given, not failed.
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("portal-tmp/sub")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Pictures")));
        m_desktop = quadrantDesktop({QRect(0, 0, 64, 48)}, 2);
        ASSERT_TRUE(m_desktop.save(m_dir.filePath(QStringLiteral("desktop.png"))));
    }

    QString portalTemp() const { return m_dir.filePath(QStringLiteral("portal-tmp")); }

    void startPortal(const QString& answer, const QString& out, const QStringList& more = {}) {
        QStringList arguments{QStringLiteral("--desktop"), m_dir.filePath(QStringLiteral("desktop.png")),
                              QStringLiteral("--out"),     out,
                              QStringLiteral("--answer"),  answer};
        arguments << more;
        const QString why = m_standIn.start(m_bus.address(), arguments);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    std::unique_ptr<PortalScreenshot> makePortal(int timeoutMs = 5000) {
        // The connection is kept in the fixture so a test can read its unique name, which the
        // request path is built from.
        m_connection = m_bus.connect();
        auto portal = std::make_unique<PortalScreenshot>(m_connection);
        portal->setTimeout(timeoutMs);
        // portal-tmp is the only temporary folder the client knows, so only a picture written
        // directly there counts as the portal's own.
        portal->setTemporaryFolders({portalTemp()});
        return portal;
    }

    // One request from start to its signal.
    Outcome run(PortalScreenshot& portal) {
        Outcome outcome;
        const QList<QMetaObject::Connection> connections = record(portal, outcome);
        portal.request();
        // A signal counted here would mean request() emitted synchronously, before any caller
        // could react to it.
        EXPECT_EQ(outcome.signalCount, 0) << "a signal came before request() returned";
        // The wait allows the portal's own timeout plus five seconds, so even the silent cases end
        // in a signal before this wait gives up.
        EXPECT_TRUE(waitForEvents([&] { return outcome.signalCount > 0; }, portal.timeout() + 5000));
        settle();
        EXPECT_EQ(outcome.signalCount, 1);
        EXPECT_FALSE(portal.running());
        // outcome is returned by copy and the local is then destroyed; the lambdas hold references
        // to it, so they are cut off first.
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        return outcome;
    }

    // The token of the stand-in's "call" line.
    QString calledToken() {
        // Built once; it captures the run of non-space characters after "token=". Only the first
        // "call" line is used, and an empty string comes back if there is none.
        static const QRegularExpression token(QStringLiteral("token=(\\S+)"));
        for (const QString& line : m_standIn.lines())
            if (line.startsWith(QStringLiteral("call ")))
                return token.match(line).captured(1);
        return QString();
    }

    QString lineStarting(const QString& prefix) {
        for (const QString& line : m_standIn.lines())
            if (line.startsWith(prefix))
                return line;
        return QString();
    }

    PrivateBus m_bus;
    QDBusConnection m_connection{QString()};
    StandInPortal m_standIn;
    QTemporaryDir m_dir;
    QImage m_desktop;
};

TEST_F(PortalScreenshotTest, GivesTheWholeDesktopPixelExactAskedWithoutADialog) {
    startPortal(QStringLiteral("success"), portalTemp());
    auto portal = makePortal();
    const QString uniqueName = m_connection.baseService();
    const Outcome outcome = run(*portal);

    ASSERT_TRUE(outcome.picture.has_value()) << outcome.reason.toStdString();
    EXPECT_EQ(firstDifference(*outcome.picture, m_desktop), QString());
    EXPECT_EQ(portal->lastFailure(), Failure::None);
    // No parent window, no dialog, not modal, and a token that is one path element.
    const QString call = lineStarting(QStringLiteral("call "));
    EXPECT_TRUE(call.contains(QStringLiteral("parent=\"\""))) << call.toStdString();
    EXPECT_TRUE(call.contains(QStringLiteral("interactive=false"))) << call.toStdString();
    EXPECT_TRUE(call.contains(QStringLiteral("modal=false"))) << call.toStdString();
    // The token must be letters, digits and underscores only, because it becomes a single element
    // of a D-Bus object path.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(calledToken()).hasMatch());
    // The answer came on the path worked out before the call.
    const QString response = lineStarting(QStringLiteral("response 0 "));
    // The trailing space makes the path end exactly there, rather than being the start of a longer
    // path.
    EXPECT_TRUE(response.contains(PortalScreenshot::requestPath(uniqueName, calledToken()) + QLatin1Char(' ')))
        << response.toStdString() << " name " << uniqueName.toStdString();
}

TEST_F(PortalScreenshotTest, EachRequestHasATokenOfItsOwn) {
    startPortal(QStringLiteral("success"), portalTemp());
    auto portal = makePortal();
    ASSERT_TRUE(run(*portal).picture.has_value());
    ASSERT_TRUE(run(*portal).picture.has_value());
    QStringList tokens;
    // Each token is the text after "token=" up to the next space. Two requests must give two
    // different tokens.
    for (const QString& line : m_standIn.lines())
        if (line.startsWith(QStringLiteral("call ")))
            tokens << line.section(QStringLiteral("token="), 1).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_NE(tokens[0], tokens[1]);
}

TEST_F(PortalScreenshotTest, AnswerOnAnotherPathThanExpectedStillCounts) {
    // The expected request path is held by an earlier request: the portal adds a number to it.
    startPortal(QStringLiteral("success"), portalTemp(), {QStringLiteral("--path-taken")});
    auto portal = makePortal();
    const Outcome outcome = run(*portal);
    ASSERT_TRUE(outcome.picture.has_value()) << outcome.reason.toStdString();
    EXPECT_EQ(firstDifference(*outcome.picture, m_desktop), QString());
    const QString response = lineStarting(QStringLiteral("response 0 "));
    // The response path has something after "/token/", so it differs from requestPath(); the
    // picture must arrive anyway.
    EXPECT_TRUE(response.contains(QLatin1Char('/') + calledToken() + QLatin1Char('/'))) << response.toStdString();
}

struct RefusalCase {
    const char* answer;
    Failure failure;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.answer;
}

class PortalRefusalTest : public PortalScreenshotTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal must end in failed with no picture. The reason must be non-empty and free of
// Chinese characters, and the agent message must equal the static agentMessage() for that failure.
TEST_P(PortalRefusalTest, EndsInFailureWithReasonAndAgentMessage) {
    startPortal(QString::fromLatin1(GetParam().answer), portalTemp());
    auto portal = makePortal();
    const Outcome outcome = run(*portal);
    EXPECT_FALSE(outcome.picture.has_value());
    EXPECT_EQ(outcome.failure, GetParam().failure);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_FALSE(hasChinese(outcome.reason)) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.agentMessage.startsWith(QStringLiteral("无法截取屏幕：")))
        << outcome.agentMessage.toStdString();
    EXPECT_EQ(outcome.agentMessage, PortalScreenshot::agentMessage(GetParam().failure));
}

INSTANTIATE_TEST_SUITE_P(Answers, PortalRefusalTest,
                         ::testing::Values(RefusalCase{"cancel", Failure::Cancelled},
                                           RefusalCase{"error", Failure::Error}),
                         [](const auto& info) { return std::string(info.param.answer); });

TEST_F(PortalScreenshotTest, NoPortalOnTheBusFailsAtOnce) {
    // Long enough that a failure by time would show as Timeout, not NoPortal.
    auto portal = makePortal(30000);
    const Outcome outcome = run(*portal);
    EXPECT_FALSE(outcome.picture.has_value());
    EXPECT_EQ(outcome.failure, Failure::NoPortal);
    EXPECT_TRUE(outcome.reason.contains(QStringLiteral("ServiceUnknown"))) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.agentMessage, PortalScreenshot::agentMessage(Failure::NoPortal));
}

class PortalSilenceTest : public PortalScreenshotTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PortalSilenceTest, TimesOutAndClosesTheRequest) {
    // never: the call returns its handle but no Response follows; hang: the call itself is not answered.
    startPortal(QString::fromLatin1(GetParam()), portalTemp());
    // A 400 ms timeout keeps the test short, and run() waits up to 5400 ms.
    auto portal = makePortal(400);
    const Outcome outcome = run(*portal);
    EXPECT_FALSE(outcome.picture.has_value());
    EXPECT_EQ(outcome.failure, Failure::Timeout);
    EXPECT_FALSE(hasChinese(outcome.reason));
    EXPECT_EQ(outcome.agentMessage, PortalScreenshot::agentMessage(Failure::Timeout));
    EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close /org/freedesktop/portal/desktop/request/")))
        << m_standIn.lines().join(QLatin1Char('|')).toStdString();
    // A new request is taken after the timeout.
    EXPECT_FALSE(portal->running());
}

INSTANTIATE_TEST_SUITE_P(Silence, PortalSilenceTest, ::testing::Values("never", "hang"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(PortalScreenshotTest, CancelledRequestSaysNothingAndIsClosedAtThePortal) {
    startPortal(QStringLiteral("never"), portalTemp());
    auto portal = makePortal(400);
    Outcome outcome;
    // The returned connections are not kept, but they stay live; outcome lives to the end of the
    // test, so they remain valid.
    record(*portal, outcome);
    portal->request();
    ASSERT_TRUE(m_standIn.waitForLine(QStringLiteral("call ")));
    portal->cancel();
    EXPECT_FALSE(portal->running());
    EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close ")));
    settle(800); // past the timeout
    EXPECT_EQ(outcome.signalCount, 0);
}

TEST_F(PortalScreenshotTest, SecondRequestWhileOneRunsIsRefusedAndTheFirstGoesOn) {
    // The 300 ms delay keeps the first request running while the second is made. The second must
    // fail with Busy, and the first must still deliver the desktop.
    startPortal(QStringLiteral("success"), portalTemp(), {QStringLiteral("--delay-ms"), QStringLiteral("300")});
    auto portal = makePortal();
    int failures = 0;
    Failure refused = Failure::None;
    std::optional<QImage> picture;
    QObject::connect(portal.get(), &PortalScreenshot::failed, [&](const QString&, const QString&) {
        ++failures;
        refused = portal->lastFailure();
    });
    QObject::connect(portal.get(), &PortalScreenshot::captured, [&](const QImage& image) { picture = image; });
    portal->request();
    portal->request();
    ASSERT_TRUE(waitForEvents([&] { return picture.has_value(); }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(refused, Failure::Busy);
    EXPECT_EQ(firstDifference(*picture, m_desktop), QString());
}

struct FileCase {
    const char* name;
    const char* out; // relative to the test folder
    bool removed;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.out;
}

class PortalPictureFileTest : public PortalScreenshotTest, public ::testing::WithParamInterface<FileCase> {};

// Only a picture directly inside portal-tmp is removed. One in Pictures, or one in portal-tmp/sub
// (below the folder, not directly in it), is left in place.
TEST_P(PortalPictureFileTest, OnlyThePortalsTemporaryFileIsRemoved) {
    const QString out = m_dir.filePath(QString::fromLatin1(GetParam().out));
    startPortal(QStringLiteral("success"), out);
    auto portal = makePortal();
    const Outcome outcome = run(*portal);
    ASSERT_TRUE(outcome.picture.has_value()) << outcome.reason.toStdString();
    const QStringList left = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
    EXPECT_EQ(left.isEmpty(), GetParam().removed) << left.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, PortalPictureFileTest,
                         ::testing::Values(FileCase{"PortalTemporaryFolder", "portal-tmp", true},
                                           FileCase{"UsersPictures", "Pictures", false},
                                           FileCase{"BelowTheTemporaryFolder", "portal-tmp/sub", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortalTemporaryFileTest, OnlyAFreshPlainFileDirectlyInATemporaryFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString temp = dir.path();
    ASSERT_TRUE(QDir(temp).mkpath(QStringLiteral("Pictures")));
    // The reference time is taken before any file is written, so "fresh" is written at or after
    // it. "old" is then set one hour earlier.
    const QDateTime requested = QDateTime::currentDateTime();
    auto write = [](const QString& path) {
        QFile file(path);
        // Three bytes are enough: the checks here concern where the file is, when it was written
        // and what kind of file it is.
        return file.open(QIODevice::WriteOnly) && file.write("png") == 3;
    };
    const QString fresh = dir.filePath(QStringLiteral("fresh.png"));
    const QString old = dir.filePath(QStringLiteral("old.png"));
    const QString users = dir.filePath(QStringLiteral("Pictures/shot.png"));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(write(fresh) && write(old) && write(users));
    QFile oldFile(old);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(oldFile.setFileTime(requested.addSecs(-3600), QFileDevice::FileModificationTime));
    oldFile.close();
    // The link is itself fresh and sits directly in the folder, so being a link is the only reason
    // it can be rejected.
    ASSERT_TRUE(QFile::link(users, link));

    EXPECT_TRUE(PortalScreenshot::isPortalTemporaryFile(fresh, {temp}, requested));
    EXPECT_FALSE(PortalScreenshot::isPortalTemporaryFile(old, {temp}, requested)) << "written before the request";
    EXPECT_FALSE(PortalScreenshot::isPortalTemporaryFile(users, {temp}, requested)) << "below the folder";
    EXPECT_FALSE(PortalScreenshot::isPortalTemporaryFile(link, {temp}, requested)) << "a link";
    // The same fresh file is rejected when the only folder named is Pictures, because the file is
    // not in that folder.
    EXPECT_FALSE(PortalScreenshot::isPortalTemporaryFile(fresh, {dir.filePath(QStringLiteral("Pictures"))}, requested));
    EXPECT_FALSE(
        PortalScreenshot::isPortalTemporaryFile(dir.filePath(QStringLiteral("missing.png")), {temp}, requested));
}

TEST(PortalRequestPathTest, BuiltFromTheBusNameAndToken) {
    // The unique name loses its leading ':' and its '.' becomes '_': ":1.42" gives the element
    // "1_42", and the token is appended after it.
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":1.42"), QStringLiteral("movari_1")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/movari_1"));
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":12.3456"), QStringLiteral("t")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/12_3456/t"));
}

} // namespace
