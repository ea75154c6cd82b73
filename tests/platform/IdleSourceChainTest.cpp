// Which idle source the client takes on a desktop without a Wayland
// compositor, with the desktop's services stood in on a private bus (the
// compositor's turn is in WaylandIdleSourceTest).

#include "EventWait.h"
#include "PrivateBus.h"

#include "platform/IdleSourceChain.h"

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

QStringList g_idleLog;
QMutex g_idleLogMutex;

void keepIdleLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "movari.platform.idle") == 0) {
        const QMutexLocker lock(&g_idleLogMutex);
        g_idleLog << message;
    }
}

// The X server's idle time, as the X11 idle source would tell it.
class X11Stand final : public IdleSource {
public:
    std::optional<qint64> idleMs() const override { return 4242; }
};

struct ChainCase {
    const char* name;
    QStringList services;
    // The session is a Wayland one ($WAYLAND_DISPLAY set, here to a compositor that is not there).
    bool waylandSession;
    // The X server tells the idle time.
    bool x11;
    IdleSourceKind expected;
    // How often the X server was asked.
    int x11Asked;
    friend void PrintTo(const ChainCase& test, std::ostream* out) { *out << test.name; }
};

const QStringList kde = {QStringLiteral("--screensaver=kde")};
const QStringList gsd = {QStringLiteral("--screensaver=gsd")};
const QStringList mutterAndKde = {QStringLiteral("--mutter"), QStringLiteral("--screensaver=kde")};
const QStringList mutterAndGsd = {QStringLiteral("--mutter"), QStringLiteral("--screensaver=gsd")};

const ChainCase chainCases[] = {
    {"MutterBeforeScreenSaver", mutterAndKde, true, true, IdleSourceKind::MutterIdleMonitor, 0},
    {"MutterBeforeTheXServer", mutterAndKde, false, true, IdleSourceKind::MutterIdleMonitor, 0},
    {"ScreenSaverOnAWaylandSession", kde, true, true, IdleSourceKind::FreedesktopScreenSaver, 0},
    // On an X11 session the X server sees all input, and screen savers differ in the unit they answer in.
    {"TheXServerBeforeScreenSaverOnAnX11Session", kde, false, true, IdleSourceKind::X11ScreenSaver, 1},
    {"ScreenSaverWhenTheXServerTellsNothing", kde, false, false, IdleSourceKind::FreedesktopScreenSaver, 1},
    {"MutterPastGnomeSettingsDaemon", mutterAndGsd, true, true, IdleSourceKind::MutterIdleMonitor, 0},
    {"X11PastGnomeSettingsDaemon", gsd, true, true, IdleSourceKind::X11ScreenSaver, 1},
    {"X11WithoutDesktopServices", {}, true, true, IdleSourceKind::X11ScreenSaver, 1},
    {"NothingAnswers", gsd, false, false, IdleSourceKind::None, 1},
};

class IdleSourceChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override {
        const QString whyNot = m_bus.start();
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        m_connection = m_bus.connect();
        ASSERT_TRUE(m_connection.isConnected());
        m_waylandDisplay = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        if (!m_waylandDisplay.isEmpty())
            qputenv("WAYLAND_DISPLAY", m_waylandDisplay);
        else
            qunsetenv("WAYLAND_DISPLAY");
    }

    PrivateBus m_bus;
    DesktopStandIn m_services;
    QDBusConnection m_connection{QString()};
    QByteArray m_waylandDisplay;
};

TEST_P(IdleSourceChainTest, TakesTheFirstSourceThatAnswers) {
    const ChainCase& test = GetParam();
    if (test.waylandSession)
        qputenv("WAYLAND_DISPLAY", "movari-no-such-compositor");
    if (!test.services.isEmpty()) {
        const QString whyNot =
            m_services.start(test.services + QStringList{QStringLiteral("--idle-since-ms=90000")}, m_bus.address());
        ASSERT_TRUE(whyNot.isEmpty()) << whyNot.toStdString();
    }
    int x11Opened = 0;
    const IdleSourceOpener openX11 = [&]() -> std::unique_ptr<IdleSource> {
        ++x11Opened;
        if (!test.x11)
            return nullptr;
        return std::make_unique<X11Stand>();
    };

    g_idleLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepIdleLog);
    const DesktopIdleSource chosen = openDesktopIdleSource(openX11, m_connection);
    qInstallMessageHandler(previous);

    EXPECT_EQ(int(chosen.kind), int(test.expected)) << idleSourceName(chosen.kind);
    EXPECT_EQ(chosen.source != nullptr, test.expected != IdleSourceKind::None);
    const bool serviceAnswered =
        test.expected == IdleSourceKind::MutterIdleMonitor || test.expected == IdleSourceKind::FreedesktopScreenSaver;
    EXPECT_EQ(x11Opened, test.x11Asked);
    if (chosen.source) {
        // The source is the one named: the services tell 90 s and more, the X server 4242 ms.
        const std::optional<qint64> idle = chosen.source->idleMs();
        ASSERT_TRUE(idle);
        if (serviceAnswered)
            EXPECT_GE(*idle, 90000);
        else
            EXPECT_EQ(*idle, 4242);
    }
    const QString expectedLine = test.expected == IdleSourceKind::None
                                     ? QStringLiteral("this desktop tells no idle time")
                                     : QStringLiteral("idle time from %1").arg(idleSourceName(test.expected));
    EXPECT_EQ(g_idleLog.filter(expectedLine).size(), 1) << g_idleLog.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, IdleSourceChainTest, ::testing::ValuesIn(chainCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
