#include "ConsoleReadyFlag.h"
#include "EventWait.h"
#include "PrivateBus.h"
#include "RecordingTrayCommands.h"
#include "StatusNotifierWatcherStandIn.h"
#include "TrayX11Desktop.h"

#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;

// The tray menu on a StatusNotifierItem tray, checked through D-Bus as a panel
// sees it: a private session bus with a stand-in StatusNotifierWatcher, and Qt
// on an Xvfb server (Qt makes no D-Bus tray icon on the offscreen platform).

namespace {

const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString NoMenu = QStringLiteral("/NO_DBUSMENU");

// The test's session bus, started in main() before the application.
PrivateBus* sessionBus = nullptr;

QString busAddress() {
    return sessionBus ? sessionBus->address() : QString();
}

// Qt chooses between a StatusNotifierItem and an XEmbed icon once per process,
// at its first tray icon: a fixture that needs the other kind skips. ctest runs
// every case in a process of its own, where none skips.
enum class TrayKind { Undecided, StatusNotifier, XEmbed };
TrayKind processTrayKind = TrayKind::Undecided;

// One entry of a DBusMenu layout (GetLayout's "(ia{sv}av)").
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool separator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
};

MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children << readNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// Depth first: the node with this label, or null.
const MenuNode* findLabel(const MenuNode& node, const QString& label) {
    if (node.label() == label)
        return &node;
    for (const MenuNode& child : node.children)
        if (const MenuNode* found = findLabel(child, label))
            return found;
    return nullptr;
}

// The exported layout holds the menu's entries in order: captions, separators
// and submenus. Returns what differs, "" when nothing does.
QString compareLayout(const MenuNode& node, const QMenu& menu) {
    const QList<QAction*> actions = menu.actions();
    if (node.children.size() != actions.size())
        return QStringLiteral("%1: %2 entries exported, %3 in the menu")
            .arg(menu.title())
            .arg(node.children.size())
            .arg(actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        const MenuNode& child = node.children.at(i);
        const QAction* action = actions.at(i);
        if (action->isSeparator() != child.separator())
            return QStringLiteral("entry %1 of %2: separator differs").arg(i).arg(menu.title());
        if (!action->isSeparator() && child.label() != action->text())
            return QStringLiteral("entry %1: \"%2\" exported for \"%3\"").arg(i).arg(child.label(), action->text());
        if (action->menu()) {
            const QString inner = compareLayout(child, *action->menu());
            if (!inner.isEmpty())
                return inner;
        }
    }
    return QString();
}

// A panel on the test's bus: it finds the item through the watcher and talks
// to it and its menu. Calls are made without blocking: the item answers from
// this thread, so the event loop runs while the answer is awaited.
class Panel {
public:
    Panel() : m_bus(sessionBus ? sessionBus->connect() : QDBusConnection(QString())) {}

    bool connected() const { return m_bus.isConnected(); }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_bus.asyncCall(message, 5000);
        waitForEvents([&] { return pending.isFinished(); });
        return pending.reply();
    }

    QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name) {
        const QDBusMessage reply = call(service, path, PropertiesInterface, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The items the watcher lists, as "<bus name><object path>".
    QStringList registeredItems() {
        return property(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                        QStringLiteral("org.kde.StatusNotifierWatcher"),
                        QStringLiteral("RegisteredStatusNotifierItems"))
            .toStringList();
    }

    QDBusMessage registerItem(const QString& service) {
        return call(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                    QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"),
                    {service});
    }

    // Waits until an item registered; its bus name, "" when none came.
    QString waitForItem() {
        QStringList items;
        waitForEvents([&] { return !(items = registeredItems()).isEmpty(); });
        if (items.isEmpty() || !items.constFirst().endsWith(ItemPath))
            return QString();
        return items.constFirst().chopped(ItemPath.size());
    }

    // The item's Menu property: an object path, or "/NO_DBUSMENU".
    QString menuPath(const QString& item) {
        return property(item, ItemPath, ItemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    }

    QDBusMessage callItem(const QString& item, const char* method, const QVariantList& arguments = {}) {
        return call(item, ItemPath, ItemInterface, QString::fromLatin1(method), arguments);
    }

    QDBusMessage callMenu(const QString& item, const QString& menuPath, const char* method,
                          const QVariantList& arguments = {}) {
        return call(item, menuPath, MenuInterface, QString::fromLatin1(method), arguments);
    }

    QDBusMessage event(const QString& item, const QString& menuPath, int id, const char* eventId) {
        return callMenu(item, menuPath, "Event",
                        {id, QString::fromLatin1(eventId), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // The whole layout from the root; ok is false when the menu did not answer.
    MenuNode layout(const QString& item, const QString& menuPath, bool* ok) {
        const QDBusMessage reply = callMenu(item, menuPath, "GetLayout", {0, -1, QStringList()});
        *ok = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2;
        if (!*ok)
            return MenuNode();
        return readNode(reply.arguments().at(1).value<QDBusArgument>());
    }

private:
    QDBusConnection m_bus;
};

class TrayObjects {
protected:
    void makeIcon() {
        model = std::make_unique<TrayIconModel>(state, console);
        menu = std::make_unique<TrayMenu>(settings, menuState, commands);
        icon = std::make_unique<TrayIcon>(*model, menu.get());
    }

    void resetIcon() {
        icon.reset();
        menu.reset();
        model.reset();
    }

    // As the client does when the sign-in reports the console ready.
    void consoleBecomesReady() {
        console.ready = true;
        model->noteConsoleReady();
    }

    SharedState state;
    ConsoleReadyFlag console;
    SettingsMenuModel settings;
    TrayMenuState menuState;
    RecordingTrayCommands commands;
    std::unique_ptr<TrayIconModel> model;
    std::unique_ptr<TrayMenu> menu;
    std::unique_ptr<TrayIcon> icon;
};

// A panel with a registered host is on the bus before the first icon: Qt's
// icon is a StatusNotifierItem.
class TrayDBusMenuTest : public ::testing::Test, protected TrayObjects {
protected:
    void SetUp() override {
        if (busAddress().isEmpty())
            GTEST_SKIP() << "no private session bus (dbus-daemon)";
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "Xvfb could not start";
        if (processTrayKind == TrayKind::XEmbed)
            GTEST_SKIP() << "Qt made an XEmbed icon in this process already";
        ASSERT_EQ(watcher.start(busAddress(), true), QString());
        ASSERT_TRUE(panel.connected());
        makeIcon();
        processTrayKind = TrayKind::StatusNotifier;
        icon->show();
        item = panel.waitForItem();
        ASSERT_FALSE(item.isEmpty()) << "the tray icon did not register with the watcher";
    }

    void TearDown() override {
        resetIcon();
        watcher.stop();
    }

    // Makes the console ready and returns the exported menu's path, "" when none.
    QString exportMenu() {
        consoleBecomesReady();
        QString path;
        waitForEvents([&] { return (path = panel.menuPath(item)) != NoMenu; }, 3000);
        return path == NoMenu ? QString() : path;
    }

    StatusNotifierWatcherStandIn watcher;
    Panel panel;
    QString item;
};

} // namespace

TEST_F(TrayDBusMenuTest, TheMenuIsExportedOnlyOnceTheConsoleIsReady) {
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    QSignalSpy opening(icon.get(), &TrayIcon::menuOpening);

    EXPECT_EQ(panel.menuPath(item), NoMenu);
    EXPECT_FALSE(icon->menuExported());
    // Without a menu of its own the panel asks the icon; before the console is ready nothing opens.
    EXPECT_EQ(panel.callItem(item, "ContextMenu", {10, 10}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForEvents([&] { return right.count() == 1; }));
    EXPECT_EQ(opening.count(), 0);
    EXPECT_FALSE(menu->isVisible());

    const QString path = exportMenu();
    ASSERT_FALSE(path.isEmpty()) << "the menu was not exported";
    EXPECT_TRUE(icon->menuExported());
    EXPECT_EQ(icon->systemIcon().contextMenu(), menu.get());

    bool ok = false;
    const MenuNode root = panel.layout(item, path, &ok);
    ASSERT_TRUE(ok) << "GetLayout did not answer at " << path.toStdString();
    EXPECT_EQ(compareLayout(root, *menu), QString());
    // Spot checks that the walk above compared real captions.
    EXPECT_NE(findLabel(root, QStringLiteral("退出程序")), nullptr);
    EXPECT_NE(findLabel(root, QStringLiteral("提闪")), nullptr);
}

TEST_F(TrayDBusMenuTest, ThePanelOpeningTheMenuIsARightClick) {
    const QString path = exportMenu();
    ASSERT_FALSE(path.isEmpty());
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    QSignalSpy opening(icon.get(), &TrayIcon::menuOpening);
    QSignalSpy closed(icon.get(), &TrayIcon::menuClosed);

    // The tick follows the presence when the menu opens, as it does for a popup.
    menuState.setPresence(QStringLiteral("2"));
    // A panel asks AboutToShow, shows the menu, then reports "opened".
    EXPECT_EQ(panel.callMenu(item, path, "AboutToShow", {0}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(panel.event(item, path, 0, "opened").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(icon->menuOpen());
    // The panel draws the menu: no window of ours opens.
    EXPECT_FALSE(menu->isVisible());

    bool ok = false;
    const MenuNode root = panel.layout(item, path, &ok);
    ASSERT_TRUE(ok);
    const MenuNode* away = findLabel(root, QStringLiteral("离开状态"));
    const MenuNode* online = findLabel(root, QStringLiteral("我在线上"));
    ASSERT_TRUE(away && online);
    EXPECT_EQ(away->properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_EQ(online->properties.value(QStringLiteral("toggle-state")).toInt(), 0);

    EXPECT_EQ(panel.event(item, path, 0, "closed").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(icon->menuOpen());

    // Every opening counts, as every right click does.
    panel.callMenu(item, path, "AboutToShow", {0});
    EXPECT_EQ(right.count(), 2);
    EXPECT_EQ(opening.count(), 2);
}

TEST_F(TrayDBusMenuTest, AClickedEntryRunsItsCommand) {
    const QString path = exportMenu();
    ASSERT_FALSE(path.isEmpty());
    bool ok = false;
    const MenuNode root = panel.layout(item, path, &ok);
    ASSERT_TRUE(ok);

    struct Case {
        const char* entry; // object name of the QAction
        const char* command;
    };
    // Top level, checkable, and inside a submenu.
    const Case cases[] = {{"exit", "exit"}, {"sound", "sound"}, {"alertTip", "alertMode2"}, {"lockAway", "lockAway"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        QAction* action = menu->entry(QString::fromLatin1(c.entry));
        ASSERT_NE(action, nullptr);
        const MenuNode* node = findLabel(root, action->text());
        ASSERT_NE(node, nullptr) << "not exported";
        QSignalSpy triggered(action, &QAction::triggered);
        commands.calls.clear();
        EXPECT_EQ(panel.event(item, path, node->id, "clicked").type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_EQ(commands.calls, QStringList{QString::fromLatin1(c.command)});
    }
}

TEST_F(TrayDBusMenuTest, AnIconShownAgainOnceTheConsoleIsReadyExportsTheMenu) {
    // Taken out and put back (a balloon, a new tray host): Qt registers a new item, a little later.
    icon->remove();
    ASSERT_TRUE(waitForEvents([&] { return panel.registeredItems().isEmpty(); })) << "the item stayed listed";
    consoleBecomesReady();
    EXPECT_FALSE(icon->menuExported());
    icon->show();
    item = panel.waitForItem();
    ASSERT_FALSE(item.isEmpty()) << "the item did not register again";
    ASSERT_TRUE(waitForEvents([&] { return panel.menuPath(item) != NoMenu; }, 3000));
    bool ok = false;
    EXPECT_EQ(compareLayout(panel.layout(item, panel.menuPath(item), &ok), *menu), QString());
    EXPECT_TRUE(ok);
}

TEST_F(TrayDBusMenuTest, ActivateIsALeftClick) {
    QSignalSpy left(icon.get(), &TrayIcon::leftClicked);
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    EXPECT_EQ(panel.callItem(item, "Activate", {5, 5}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForEvents([&] { return left.count() == 1; }));
    EXPECT_EQ(right.count(), 0);
}

TEST_F(TrayDBusMenuTest, APanelThatAsksTheIconForItsMenuGetsOnePopup) {
    // Some panels call ContextMenu even when the item has a menu: the icon pops it up as on X11, announced once.
    ASSERT_FALSE(exportMenu().isEmpty());
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    QSignalSpy opening(icon.get(), &TrayIcon::menuOpening);
    EXPECT_EQ(panel.callItem(item, "ContextMenu", {10, 10}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForEvents([&] { return right.count() >= 1; }));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(TrayDBusMenuTest, AHostThatRegistersLaterGetsTheMenu) {
    // The panel's host went away after Qt made its icon.
    watcher.setHostRegistered(false);
    consoleBecomesReady();
    waitForEvents([] { return false; }, 300);
    EXPECT_FALSE(icon->menuExported());
    EXPECT_EQ(panel.menuPath(item), NoMenu);

    watcher.setHostRegistered(true);
    ASSERT_TRUE(waitForEvents([&] { return icon->menuExported(); }, 3000));
    EXPECT_NE(panel.menuPath(item), NoMenu);
}

namespace {

// Qt's first icon is made while no panel has a host on the bus: it is an
// XEmbed icon, whatever comes later.
class TrayXEmbedMenuTest : public ::testing::TestWithParam<bool>, protected TrayObjects {
protected:
    void SetUp() override {
        if (busAddress().isEmpty())
            GTEST_SKIP() << "no private session bus (dbus-daemon)";
        if (processTrayKind == TrayKind::StatusNotifier)
            GTEST_SKIP() << "Qt made a StatusNotifierItem icon in this process already";
        makeIcon();
        processTrayKind = TrayKind::XEmbed;
    }

    void TearDown() override {
        resetIcon();
        watcher.stop();
    }

    StatusNotifierWatcherStandIn watcher;
};

} // namespace

// With no panel at all, and with one whose host came after the icon was made
// and that lists another program's item.
TEST_P(TrayXEmbedMenuTest, TheMenuStaysOurOwnPopup) {
    const bool lateHost = GetParam();
    std::unique_ptr<Panel> panel;
    if (lateHost) {
        ASSERT_EQ(watcher.start(busAddress(), true), QString());
        panel = std::make_unique<Panel>();
        // The bus daemon's name stands for an item of another process.
        ASSERT_EQ(panel->registerItem(QStringLiteral("org.freedesktop.DBus")).type(), QDBusMessage::ReplyMessage);
    }
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    QSignalSpy opening(icon.get(), &TrayIcon::menuOpening);
    icon->show();
    consoleBecomesReady();
    waitForEvents([] { return false; }, 300);

    EXPECT_FALSE(icon->menuExported());
    EXPECT_EQ(icon->systemIcon().contextMenu(), nullptr);
    if (lateHost) {
        EXPECT_EQ(panel->registeredItems(), QStringList{QStringLiteral("org.freedesktop.DBus/StatusNotifierItem")});
    }
    icon->handleRightClick(QPoint(20, 20));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayXEmbedMenuTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HostAfterTheIcon") : std::string("NoPanel");
                         });

// Qt connects to the X server and the session bus when the application starts,
// so both are up before it: Xvfb (the test's own display) and dbus-daemon.
// Listing the cases starts neither.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = GTEST_FLAG_GET(list_tests);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!listing && trayDesktop().startServer())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateBus bus;
    if (!listing && bus.start().isEmpty()) {
        sessionBus = &bus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    trayDesktop().stopServer();
    return result;
}
