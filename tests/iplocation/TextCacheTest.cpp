#include "IpHome.h"

#include "iplocation/IpArea.h"
#include "iplocation/QQWryTextCache.h"

#include <QFile>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using movari::IpLocator;
using movari::QQWryDatabase;
using movari::QQWryTextCache;
using Layout = QQWryBuilder::Layout;

namespace {

constexpr int ManyRanges = 3000;
constexpr Layout Layouts[] = {Layout::Direct, Layout::Mode1, Layout::Mode2, Layout::Mode1ThenMode2,
                              Layout::LocalRedirect};

QByteArray dotted(int n) {
    return QByteArray::number(n / 256 + 1) + '.' + QByteArray::number(n % 256) + ".0.0";
}

QString countryOf(int n) {
    return QStringLiteral("省%1").arg(n % 40);
}

QString localOf(int n) {
    return QStringLiteral("网络%1").arg(n);
}

// Ranges n.0.0 to n.255.255 for 3000 values of n, each with a local text of its
// own and one of 40 country texts, in every record layout in turn: thousands
// of distinct texts, shared ones among them. The bisection never reaches the
// last index record, so one more range closes the file.
QByteArray manyTexts() {
    QQWryBuilder b;
    for (int n = 0; n < ManyRanges; ++n) {
        const QByteArray start = dotted(n);
        const QByteArray end = start.left(start.size() - 3) + "255.255";
        b.range(start.constData(), end.constData(), countryOf(n), localOf(n), Layouts[n % 5]);
    }
    b.range("200.0.0.0", "200.255.255.255", QStringLiteral("末"), QStringLiteral("末"));
    return b.build();
}

QString expected(int n) {
    return countryOf(n) + QLatin1Char('/') + localOf(n);
}

QString lookUp(IpLocator& ip, int n) {
    ip.lookUp(QString::fromLatin1(dotted(n)) + QStringLiteral("7"));
    return ip.country() + QLatin1Char('/') + ip.area();
}

} // namespace

class TextCacheTest : public IpHome {
protected:
    void SetUp() override {
        IpHome::SetUp();
        m_limit = QQWryDatabase::textCacheLimit();
    }
    void TearDown() override {
        QQWryDatabase::setTextCacheLimit(m_limit);
        IpHome::TearDown();
    }

private:
    std::size_t m_limit = 0;
};

// Whether a text comes from the cache or, once the cache is full, is decoded
// for the lookup, the answers are the same, also when asked again.
TEST_F(TextCacheTest, AnswersAreTheSameWhateverTheCacheHolds) {
    for (const std::size_t limit : {std::size_t(1) << 20, std::size_t(0), std::size_t(1), std::size_t(100)}) {
        SCOPED_TRACE(limit);
        QQWryDatabase::setTextCacheLimit(limit);
        // A file of new identity, so that the new limit applies to a new cache.
        writeDatabase(manyTexts() + QByteArray(int(limit % 7) + 1, '\0'));
        IpLocator ip = cip();
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 0; n < ManyRanges; n += 7)
                ASSERT_EQ(lookUp(ip, n), expected(n)) << n;
        }
    }
}

TEST_F(TextCacheTest, CacheKeepsNoMoreTextsThanItsLimit) {
    QQWryTextCache cache(nullptr, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.insert(100 + i, 110 + i, QString::number(i)));
    QString fourth = QStringLiteral("four");
    EXPECT_FALSE(cache.insert(200, 210, std::move(fourth)));
    EXPECT_EQ(fourth, QStringLiteral("four")); // not taken
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.find(200));
    // A text stored already is still handed out when the cache is full.
    QString again = QStringLiteral("other");
    const auto stored = cache.insert(101, 0, std::move(again));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->text, QStringLiteral("1"));
    EXPECT_EQ(stored->next, 111);
}

// Many threads find and add texts at once while the table grows several times.
TEST(TextCacheThreads, EveryThreadFindsWhatAnyThreadStored) {
    QQWryTextCache cache(nullptr, 1 << 20);
    constexpr int Texts = 20000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&cache, &wrong, t] {
            for (int i = 0; i < Texts; ++i) {
                // Each thread walks the offsets in another order.
                const int n = (i * (2 * t + 1) + 977 * t) % Texts;
                const std::int64_t offset = 12 + 3 * n;
                auto found = cache.find(offset);
                if (!found)
                    found = cache.insert(offset, offset + 3, QString::number(n));
                if (!found || *found->text != QString::number(n) || found->next != offset + 3)
                    ++wrong;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.size(), std::size_t(Texts));
    for (int n = 0; n < Texts; ++n) {
        const auto found = cache.find(12 + 3 * n);
        ASSERT_TRUE(found) << n;
        EXPECT_EQ(*found->text, QString::number(n));
    }
}

TEST_F(TextCacheTest, LookupsFromManyThreadsOnAFreshCache) {
    for (const std::size_t limit : {std::size_t(1) << 20, std::size_t(500)}) {
        SCOPED_TRACE(limit);
        QQWryDatabase::setTextCacheLimit(limit);
        writeDatabase(manyTexts() + QByteArray(int(limit % 7) + 1, '\0'));
        // Mapped now; the threads then keep to that mapping without looking at the disk.
        QQWryDatabase::setRecheckInterval(std::chrono::milliseconds(0));
        QQWryDatabase::forFile(database())->current();
        QQWryDatabase::setRecheckInterval(std::chrono::hours(1));

        std::atomic<int> wrong{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([this, &wrong, t] {
                IpLocator ip = cip();
                for (int i = 0; i < ManyRanges; ++i) {
                    const int n = (i * (2 * t + 1) + 131 * t) % ManyRanges;
                    if (lookUp(ip, n) != expected(n))
                        ++wrong;
                }
            });
        }
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// The results of a lookup stay readable, in the object and in its copies,
// after the file has been replaced and its old mapping and texts dropped.
TEST_F(TextCacheTest, ResultsOutliveTheMappingTheyCameFrom) {
    for (const std::size_t limit : {std::size_t(1) << 20, std::size_t(0)}) {
        SCOPED_TRACE(limit);
        QQWryDatabase::setTextCacheLimit(limit);
        writeDatabase(manyTexts() + QByteArray(int(limit % 7) + 1, '\0'));
        IpLocator ip = cip();
        ASSERT_EQ(lookUp(ip, 5), expected(5));
        const IpLocator copy = ip;

        ASSERT_TRUE(QFile::remove(database()));
        QQWryBuilder other;
        other.range("1.0.0.0", "1.255.255.255", QStringLiteral("甲"), QStringLiteral("乙"));
        other.range("2.0.0.0", "2.255.255.255", QStringLiteral("丙"), QStringLiteral("丁"));
        other.range("3.0.0.0", "3.255.255.255", QStringLiteral("戊"), QStringLiteral("己"));
        writeDatabase(other.build());
        IpLocator fresh = cip();
        EXPECT_EQ(lookUp(fresh, 256), QStringLiteral("丙/丁")); // the old mapping is gone now

        EXPECT_EQ(ip.country() + QLatin1Char('/') + ip.area(), expected(5));
        EXPECT_EQ(copy.country() + QLatin1Char('/') + copy.area(), expected(5));
        EXPECT_EQ(lookUp(ip, 0), QStringLiteral("甲/乙"));
        EXPECT_EQ(copy.country() + QLatin1Char('/') + copy.area(), expected(5));
    }
}

// Texts are cached with the placeholder already replaced, so lookups with
// different placeholders must not share them.
TEST_F(TextCacheTest, EachPlaceholderHasItsOwnTexts) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", QStringLiteral("IANA"), QStringLiteral(" CZ88.NET"));
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("WWW.EXAMPLE.ORG"), QStringLiteral("保留"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    writeDatabase(b.build());
    IpLocator standard = cip();
    IpLocator other(database(), QStringLiteral("WWW.EXAMPLE.ORG"));
    IpLocator none(database(), QString());
    for (int round = 0; round < 2; ++round) {
        standard.lookUp(QStringLiteral("1.1.1.1"));
        other.lookUp(QStringLiteral("1.1.1.1"));
        none.lookUp(QStringLiteral("1.1.1.1"));
        EXPECT_EQ(standard.area(), QStringLiteral("未知"));
        EXPECT_EQ(other.area(), QStringLiteral("CZ88.NET"));
        EXPECT_EQ(none.area(), QStringLiteral("CZ88.NET"));
        other.lookUp(QStringLiteral("2.1.1.1"));
        standard.lookUp(QStringLiteral("2.1.1.1"));
        EXPECT_EQ(other.country(), QStringLiteral("未知"));
        EXPECT_EQ(standard.country(), QStringLiteral("WWW.EXAMPLE.ORG"));
    }
}

// ipArea keeps the placeholder of each program directory and reads
// service.ini again when it changes, once the recheck interval has passed.
TEST_F(TextCacheTest, IpAreaReadsTheSettingsAgainWhenTheyChange) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", QStringLiteral("IANA"), QStringLiteral("WWW.EXAMPLE.ORG 数据"));
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    writeDatabase(b.build());
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANAWWW.EXAMPLE.ORG 数据"));

    writeBytes(QStringLiteral("\\service.ini"), "[service]\nIpPlaceholder=WWW.EXAMPLE.ORG\n");
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANA未知"));

    QQWryDatabase::setRecheckInterval(std::chrono::hours(1));
    writeBytes(QStringLiteral("\\service.ini"), "[service]\nIpPlaceholder=NOTHING.HERE\n");
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANA未知")); // not looked at yet

    QQWryDatabase::setRecheckInterval(std::chrono::milliseconds(0));
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANAWWW.EXAMPLE.ORG 数据"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("\\service.ini"))));
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANAWWW.EXAMPLE.ORG 数据"));
}
