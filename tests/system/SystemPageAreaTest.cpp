/*
 * SystemPageArea connects the page to the host. Page values are stored in pagevalues.json under
 * the home and survive a new instance. Addresses go to the injected opener only when they are web
 * addresses. Download, report and fill requests are passed on to a MaintenanceOperations.
 * NotedMaintenance records those requests in order, and the fixture's opener records every URL it
 * is given.
 */
#include "system/SystemPageArea.h"

#include "TempHome.h"

#include <QFile>
#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// What reaches the maintenance area, in order.
struct NotedMaintenance : MaintenanceOperations {
    QStringList calls;
    void download(const QString& address, const QString& localFile, std::function<void(bool)> done) override {
        calls << QStringLiteral("download %1 %2").arg(address, localFile);
        // Answers at once with success, so the caller's callback runs before download returns.
        done(true);
    }
    void reportProblem(const QString& kind, const QString& file, const QString& line,
                       const QString& description) override {
        calls << QStringLiteral("report %1 %2 %3 %4").arg(kind, file, line, description);
    }
    void fillChosenAccount() override { calls << QStringLiteral("fill"); }
};

// The page's values in a temporary program directory; the desktop's browser
// is a list of the addresses handed to it.
class SystemPageAreaTest : public TempHome {
protected:
    void SetUp() override {
        // TempHome is set up first so that dir() exists before the area is built on it.
        TempHome::SetUp();
        area = std::make_unique<SystemPageArea>(
            dir(),
            [this](const QUrl& url) {
                opened << url;
                return true;
            },
            maintenance);
    }

    // Declared before area, so area is destroyed first while the maintenance object it was given
    // still exists.
    NotedMaintenance maintenance;
    std::unique_ptr<SystemPageArea> area;
    QList<QUrl> opened;
};

} // namespace

TEST_F(SystemPageAreaTest, PageValuesComeBackAsWrittenAndSurviveARestart) {
    area->writePageValue(QStringLiteral("lastTab"), QStringLiteral("a b"));
    area->writePageValue(QStringLiteral("名称"), QStringLiteral("值"));
    area->writePageValue(QStringLiteral("../../etc/passwd"), QStringLiteral("x"));
    // Writing the same name again replaces the earlier value.
    area->writePageValue(QStringLiteral("lastTab"), QStringLiteral("c"));

    // A second instance with no opener reads the same stored file, standing in for a restart.
    SystemPageArea again(dir(), {}, maintenance);
    EXPECT_EQ(again.readPageValue(QStringLiteral("lastTab")), QStringLiteral("c"));
    EXPECT_EQ(again.readPageValue(QStringLiteral("名称")), QStringLiteral("值"));
    // A name is only ever a key in the one file.
    EXPECT_EQ(again.readPageValue(QStringLiteral("../../etc/passwd")), QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("etc/passwd"))));
    // Unknown and empty names both read as an empty string.
    EXPECT_EQ(again.readPageValue(QStringLiteral("missing")), QString());
    EXPECT_EQ(again.readPageValue(QString()), QString());
}

TEST_F(SystemPageAreaTest, OutOfBoundsValuesAndABrokenFileLeaveTheStoreUsable) {
    area->writePageValue(QStringLiteral("k"), QStringLiteral("1"));
    // An empty name, an over-long name and an over-long value are refused with false and leave the
    // stored values as they were.
    EXPECT_FALSE(area->pageValues().write(QString(), QStringLiteral("v")));
    EXPECT_FALSE(
        area->pageValues().write(QString(PageValueStore::MaxNameLength + 1, QLatin1Char('n')), QStringLiteral("v")));
    EXPECT_FALSE(
        area->pageValues().write(QStringLiteral("big"), QString(PageValueStore::MaxValueLength + 1, QLatin1Char('v'))));
    EXPECT_EQ(area->readPageValue(QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(area->readPageValue(QStringLiteral("big")), QString());

    // A file that is not ours to read starts over rather than failing for good.
    writeBytes(QStringLiteral("pagevalues.json"), "not json");
    EXPECT_EQ(area->readPageValue(QStringLiteral("k")), QString());
    EXPECT_TRUE(area->pageValues().write(QStringLiteral("k"), QStringLiteral("2")));
    EXPECT_EQ(area->readPageValue(QStringLiteral("k")), QStringLiteral("2"));
}

TEST_F(SystemPageAreaTest, OnlyWebAddressesGoToTheDesktopsBrowser) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://example.com/a?b=1", true},
        {"https://example.com", true},
        {"  HTTPS://example.com/x  ", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"mailto:a@example.com", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        area->openInBrowser(QString::fromUtf8(c.address));
        area->openInDefaultBrowser(QString::fromUtf8(c.address));
        area->openInSystemBrowser(QString::fromUtf8(c.address));
        // All three open methods use the same rule, and each calls the opener once for an accepted
        // address.
        EXPECT_EQ(opened.size(), c.opened ? 3 : 0) << c.address;
    }
}

TEST_F(SystemPageAreaTest, MaintenanceRequestsGoOnToTheMaintenanceArea) {
    bool downloaded = false;
    // NotedMaintenance fetches nothing, so this address is never contacted.
    area->download(QStringLiteral("http://127.0.0.1:9/a.zip"), QStringLiteral("a.zip"),
                   [&](bool ok) { downloaded = ok; });
    area->reportProblem(QStringLiteral("1"), QStringLiteral("f.js"), QStringLiteral("3"), QStringLiteral("bad"));
    area->fillChosenAccount();
    EXPECT_TRUE(downloaded);
    // The calls arrive in the order they were made, with their arguments unchanged.
    EXPECT_EQ(maintenance.calls, (QStringList{QStringLiteral("download http://127.0.0.1:9/a.zip a.zip"),
                                              QStringLiteral("report 1 f.js 3 bad"), QStringLiteral("fill")}));
}
