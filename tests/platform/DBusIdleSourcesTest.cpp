// The idle time from GNOME's idle monitor and the freedesktop screen saver,
// against stand-ins of those services on a private bus.

#include "EventWait.h"
#include "PrivateBus.h"

#include "platform/dbus/DBusIdleSources.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace movari;

namespace {

class DBusIdleSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString whyNot = m_bus.start();
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        m_connection = m_bus.connect();
        ASSERT_TRUE(m_connection.isConnected());
    }

    void startServices(const QStringList& options) {
        const QString whyNot = m_services.start(options, m_bus.address());
        ASSERT_TRUE(whyNot.isEmpty()) << whyNot.toStdString();
    }

    PrivateBus m_bus;
    DesktopStandIn m_services;
    QDBusConnection m_connection{QString()};
};

struct SourceCase {
    const char* name;
    QStringList services;
    std::function<std::unique_ptr<DBusIdleSource>(const QDBusConnection&)> open;
    friend void PrintTo(const SourceCase& test, std::ostream* out) { *out << test.name; }
};

std::unique_ptr<DBusIdleSource> openMutter(const QDBusConnection& bus) {
    return MutterIdleSource::open(bus);
}

std::unique_ptr<DBusIdleSource> openScreenSaver(const QDBusConnection& bus) {
    return ScreenSaverIdleSource::open(bus);
}

const SourceCase answeringSources[] = {
    {"Mutter", {QStringLiteral("--mutter")}, openMutter},
    {"KdeScreenSaver", {QStringLiteral("--screensaver=kde")}, openScreenSaver},
};

class AnsweringSourceTest : public DBusIdleSourcesTest, public ::testing::WithParamInterface<SourceCase> {};

// The user last touched the keyboard 90 s before the services started.
constexpr qint64 IdleAtStartMs = 90000;

TEST_P(AnsweringSourceTest, TellsMillisecondsSinceTheLastInput) {
    startServices(GetParam().services + QStringList{QStringLiteral("--idle-since-ms=%1").arg(IdleAtStartMs)});
    const auto source = GetParam().open(m_connection);
    ASSERT_TRUE(source);

    const std::optional<qint64> idle = source->idleMs();
    ASSERT_TRUE(idle);
    // Milliseconds: not seconds (90), not microseconds.
    EXPECT_GE(*idle, IdleAtStartMs);
    EXPECT_LT(*idle, IdleAtStartMs + 30000);
    // It grows while nobody types.
    EXPECT_TRUE(waitForEvents([&] { return source->idleMs().value_or(0) >= *idle + 500; }));

    m_services.tell("input");
    std::optional<qint64> afterInput;
    EXPECT_TRUE(waitForEvents([&] {
        afterInput = source->idleMs();
        return afterInput && *afterInput < IdleAtStartMs;
    }));
    ASSERT_TRUE(afterInput);
    EXPECT_LT(*afterInput, 30000);
}

TEST_P(AnsweringSourceTest, TellsNothingOnceTheServiceLeavesTheBus) {
    startServices(GetParam().services);
    const auto source = GetParam().open(m_connection);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->idleMs());

    m_services.kill();
    EXPECT_TRUE(waitForEvents([&] { return !source->idleMs(); }, 5000));
    EXPECT_FALSE(source->idleMs());
}

TEST_P(AnsweringSourceTest, TellsNothingWhileTheServiceDoesNotAnswerAndRecovers) {
    startServices(GetParam().services);
    const auto source = GetParam().open(m_connection);
    ASSERT_TRUE(source);
    source->setMaxAnswerAge(300);

    m_services.freeze();
    // The answer open() got has aged: the next question is waited for, in vain.
    QThread::msleep(400);
    EXPECT_FALSE(source->idleMs());
    // Asked again and again while it does not answer: still nothing, and no hang.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(source->idleMs());

    m_services.thaw();
    EXPECT_TRUE(waitForEvents([&] { return source->idleMs().has_value(); }, 15000));

    // Frozen again while a question is out: the last answer ages into nothing.
    m_services.freeze();
    EXPECT_TRUE(waitForEvents([&] { return !source->idleMs(); }, 10000));
    m_services.thaw();
    EXPECT_TRUE(waitForEvents([&] { return source->idleMs().has_value(); }, 15000));
}

INSTANTIATE_TEST_SUITE_P(Services, AnsweringSourceTest, ::testing::ValuesIn(answeringSources),
                         [](const auto& info) { return std::string(info.param.name); });

const SourceCase silentSources[] = {
    {"MutterNotRunning", {}, openMutter},
    {"ScreenSaverNotRunning", {}, openScreenSaver},
    // GNOME's settings daemon owns the name for idle inhibition only.
    {"GnomeSettingsDaemonScreenSaver", {QStringLiteral("--screensaver=gsd")}, openScreenSaver},
    // The screen saver of GNOME Shell is another interface, without an idle time.
    {"OnlyGnomeShellScreenSaver", {QStringLiteral("--gnome-screensaver")}, openScreenSaver},
};

class SilentSourceTest : public DBusIdleSourcesTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SilentSourceTest, OpensNoSource) {
    if (!GetParam().services.isEmpty())
        startServices(GetParam().services);
    EXPECT_FALSE(GetParam().open(m_connection));
}

INSTANTIATE_TEST_SUITE_P(Services, SilentSourceTest, ::testing::ValuesIn(silentSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DBusIdleSourcesWithoutBus, OpenNoSource) {
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    EXPECT_FALSE(MutterIdleSource::open(none));
    EXPECT_FALSE(ScreenSaverIdleSource::open(none));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
