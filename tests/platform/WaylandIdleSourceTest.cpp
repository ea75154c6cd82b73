// The idle time from a real Wayland compositor (headless sway), with input
// typed through wtype's virtual keyboard.

#include "EventWait.h"
#include "HeadlessSway.h"
#include "PrivateBus.h"

#include "platform/IdleSourceChain.h"
#include "platform/wayland/WaylandIdleSource.h"

#include <QMutex>
#include <QStringList>

#include <wayland-client.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

using namespace movari;
using Protocol = WaylandIdleSource::Protocol;
using Protocols = WaylandIdleSource::Protocols;

namespace {

// Registry handler for new globals: appends each announced interface name to the QStringList
// passed as listener data. The id and version are ignored, because the tests only ask which
// interfaces exist.
void addGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    *static_cast<QStringList*>(data) << QString::fromLatin1(interface);
}

// Removals are ignored, because the list is read once, straight after a single roundtrip.
void removeGlobal(void*, wl_registry*, uint32_t) {}

// The interfaces the compositor offers, asked over a connection of the test's own.
QStringList offeredGlobals(const QByteArray& display) {
    QStringList globals;
    // A second connection, separate from the one WaylandIdleSource opens, so listing globals
    // leaves the source under test untouched. If the connection fails, the list comes back empty
    // and the wl_seat assertion in SetUp fails.
    wl_display* connection = wl_display_connect(display.constData());
    if (!connection)
        return globals;
    // Static, because the registry keeps a pointer to this listener for as long as the registry
    // lives.
    static const wl_registry_listener listener = {addGlobal, removeGlobal};
    wl_registry* registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &listener, &globals);
    // The compositor sends every global before the roundtrip returns, so the list is complete once
    // this call is done.
    wl_display_roundtrip(connection);
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    return globals;
}

// Filled by keepWaylandLog while it is installed as the Qt message handler. The mutex is taken
// both where messages are appended and where the test polls them.
QStringList g_waylandLog;
QMutex g_waylandLogMutex;

void keepWaylandLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // Only messages of the idle source's logging category are kept. Every other message is
    // dropped, not passed on to the previous handler.
    if (qstrcmp(context.category, "movari.platform.idle") == 0) {
        const QMutexLocker lock(&g_waylandLogMutex);
        g_waylandLog << message;
    }
}

// Registry interface names of the two idle protocols. Both expectedProtocol and the chain test
// decide what they expect from whether these names appear in m_globals.
const QString ExtGlobal = QStringLiteral("ext_idle_notifier_v1");
const QString KdeGlobal = QStringLiteral("org_kde_kwin_idle");

class WaylandIdleSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        MOVARI_START_HEADLESS_SWAY(m_sway);
        // Listed once per test, from the compositor this test just started.
        m_globals = offeredGlobals(m_sway.display());
        // A list without wl_seat means the listing failed, and every later check on m_globals
        // would then be meaningless. The whole list is printed to show what was offered.
        ASSERT_TRUE(m_globals.contains(QStringLiteral("wl_seat"))) << m_globals.join(u' ').toStdString();
    }

    // The protocol open() should take from the compositor, given the allowed ones.
    std::optional<Protocol> expectedProtocol(Protocols allowed) const {
        // Ext is preferred when both protocols are allowed and offered. For example, AnyProtocol
        // with both offered gives ExtIdleNotify, and KdeIdleOnly with only the ext global offered
        // gives nullopt.
        if (allowed.testFlag(Protocol::ExtIdleNotify) && m_globals.contains(ExtGlobal))
            return Protocol::ExtIdleNotify;
        if (allowed.testFlag(Protocol::KdeIdle) && m_globals.contains(KdeGlobal))
            return Protocol::KdeIdle;
        return std::nullopt;
    }

    HeadlessSway m_sway;
    QStringList m_globals;
};

TEST_F(WaylandIdleSourceTest, ReportsWhichIdleProtocolsSwayOffers) {
    const bool ext = m_globals.contains(ExtGlobal);
    const bool kde = m_globals.contains(KdeGlobal);
    std::cout << "[ sway    ] ext_idle_notifier_v1: " << (ext ? "offered" : "not offered")
              << ", org_kde_kwin_idle: " << (kde ? "offered" : "not offered") << std::endl;
    RecordProperty("ext_idle_notifier_v1", ext ? "offered" : "not offered");
    RecordProperty("org_kde_kwin_idle", kde ? "offered" : "not offered");
    // Passes with either protocol. It fails only when sway offers neither, which would leave every
    // protocol case with no source.
    EXPECT_TRUE(ext || kde) << m_globals.join(u' ').toStdString();
}

struct ProtocolCase {
    const char* name;
    Protocols allowed;
    friend void PrintTo(const ProtocolCase& test, std::ostream* out) { *out << test.name; }
};

// The idle test runs once per allowed set. A case whose protocol sway does not offer instead
// checks that open() returns no source.
const ProtocolCase protocolCases[] = {
    {"AnyProtocol", {Protocol::ExtIdleNotify, Protocol::KdeIdle}},
    {"ExtIdleNotifyOnly", {Protocol::ExtIdleNotify}},
    {"KdeIdleOnly", {Protocol::KdeIdle}},
};

class WaylandProtocolTest : public WaylandIdleSourceTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(WaylandProtocolTest, GrowsWithoutInputAndDropsAfterTyping) {
    const std::optional<Protocol> expected = expectedProtocol(GetParam().allowed);
    // Told after 2 s without input: the 0 after input lasts that long.
    constexpr quint32 timeoutMs = 2000;
    const auto source = WaylandIdleSource::open(m_sway.display(), GetParam().allowed, timeoutMs);
    // A source must exist exactly when expectedProtocol found one.
    ASSERT_EQ(source != nullptr, expected.has_value()) << m_globals.join(u' ').toStdString();
    if (!source)
        return; // the compositor offers none of the allowed protocols: no source, as checked
    EXPECT_EQ(int(source->protocol()), int(*expected));

    // 0 until the compositor says idle, then the time since the last input:
    // it starts at the timeout, not at 0.
    std::optional<qint64> before;
    std::optional<qint64> firstIdle;
    // Polls for up to 15 s. It records the first non-zero idle time, and it stops once idle
    // reaches 3000 ms, which is the timeout plus 1 s.
    EXPECT_TRUE(waitForEvents(
        [&] {
            before = source->idleMs();
            if (before && *before > 0 && !firstIdle)
                firstIdle = before;
            return before && *before >= timeoutMs + 1000;
        },
        15000));
    ASSERT_TRUE(before);
    ASSERT_TRUE(firstIdle);
    // The first non-zero value must already be at least 2000 ms, because it is measured from the
    // last input, not from the moment the compositor said idle.
    EXPECT_GE(*firstIdle, timeoutMs);

    // wtype runs as a client of this sway and types "a" through its virtual keyboard. Empty output
    // means the key was sent.
    const QString typed = m_sway.runClient(QStringLiteral("wtype"), {QStringLiteral("a")});
    if (typed.endsWith(QLatin1String("is not installed")))
        GTEST_SKIP() << typed.toStdString();
    ASSERT_TRUE(typed.isEmpty()) << typed.toStdString();

    // Input resumed: 0 until the compositor says idle again after the timeout.
    EXPECT_TRUE(waitForEvents([&] { return source->idleMs() == 0; }));
    // And then it counts up again from the input.
    EXPECT_TRUE(waitForEvents([&] { return source->idleMs().value_or(0) >= timeoutMs + 500; }, 15000));
}

// The generator names each instance after its case, for example the suffix AnyProtocol.
INSTANTIATE_TEST_SUITE_P(Protocols, WaylandProtocolTest, ::testing::ValuesIn(protocolCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaylandIdleSourceTest, TellsNothingOnceTheCompositorIsGone) {
    const auto source = WaylandIdleSource::open(m_sway.display());
    ASSERT_TRUE(source);
    // Checked before the compositor stops, so the empty value at the end comes from the loss and
    // not from a source that never reported.
    ASSERT_TRUE(source->idleMs());

    g_waylandLog.clear();
    // The handler is installed before stop() so the loss message cannot come before it is being
    // collected.
    const QtMessageHandler previous = qInstallMessageHandler(keepWaylandLog);
    m_sway.stop();
    // The event loop reads the connection's end by itself, without idleMs().
    const bool noticed = waitForEvents(
        [&] {
            const QMutexLocker lock(&g_waylandLogMutex);
            return !g_waylandLog.filter(QStringLiteral("lost the Wayland compositor")).isEmpty();
        },
        5000);
    // Restored before the expectations, so a failed assertion cannot leave the handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(noticed) << g_waylandLog.join(u'\n').toStdString();
    // After the loss, idleMs() gives no value instead of a stale idle time.
    EXPECT_FALSE(source->idleMs());
}

TEST_F(WaylandIdleSourceTest, TheChainTakesTheCompositorBeforeTheDesktopServices) {
    // The desktop idle services run on a private D-Bus. The test is skipped when that bus cannot
    // start.
    PrivateBus bus;
    const QString busWhyNot = bus.start();
    if (!busWhyNot.isEmpty())
        GTEST_SKIP() << busWhyNot.toStdString();
    DesktopStandIn services;
    const QString whyNot = services.start({QStringLiteral("--mutter")}, bus.address());
    ASSERT_TRUE(whyNot.isEmpty()) << whyNot.toStdString();
    const QDBusConnection connection = bus.connect();

    // WAYLAND_DISPLAY is the only difference between the two openDesktopIdleSource calls. It is
    // saved and put back afterwards, but only when it was non-empty.
    const QByteArray previous = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", m_sway.display());
    const DesktopIdleSource withCompositor = openDesktopIdleSource({}, connection);
    qunsetenv("WAYLAND_DISPLAY");
    const DesktopIdleSource withoutCompositor = openDesktopIdleSource({}, connection);
    if (!previous.isEmpty())
        qputenv("WAYLAND_DISPLAY", previous);

    // Ext is preferred as in expectedProtocol. When sway offers neither protocol, KDE is expected
    // and this check fails along with ReportsWhichIdleProtocolsSwayOffers.
    const IdleSourceKind expected =
        m_globals.contains(ExtGlobal) ? IdleSourceKind::WaylandExtIdleNotify : IdleSourceKind::WaylandKdeIdle;
    EXPECT_EQ(int(withCompositor.kind), int(expected)) << idleSourceName(withCompositor.kind);
    EXPECT_EQ(int(withoutCompositor.kind), int(IdleSourceKind::MutterIdleMonitor))
        << idleSourceName(withoutCompositor.kind);
}

TEST(WaylandIdleSourceWithoutCompositor, OpensNoSource) {
    const QByteArray previous = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // With WAYLAND_DISPLAY unset, open() without arguments must give no source.
    EXPECT_FALSE(WaylandIdleSource::open());
    if (!previous.isEmpty())
        qputenv("WAYLAND_DISPLAY", previous);
    // A socket path that does not exist: the connection fails and no source is returned.
    EXPECT_FALSE(WaylandIdleSource::open("/nonexistent/wayland-7"));
}

} // namespace
