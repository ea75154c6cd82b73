#include "IpHome.h"

#include <QFile>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

using movari::IpLocator;
using movari::QQWryDatabase;

namespace {

// Three ranges whose first one answers `country` / `local`.
QByteArray databaseSaying(const QString& country, const QString& local) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", country, local, QQWryBuilder::Layout::Mode1);
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    return b.build();
}

// The same, with a thousand more ranges after them: a file of several pages.
QByteArray largeDatabaseSaying(const QString& country, const QString& local) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", country, local, QQWryBuilder::Layout::Mode1);
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    for (int i = 0; i < 1000; ++i) {
        const QByteArray from = QByteArray::number(10 + i / 250) + '.' + QByteArray::number(i % 250) + ".0.0";
        const QByteArray to = QByteArray::number(10 + i / 250) + '.' + QByteArray::number(i % 250) + ".255.255";
        b.range(from.constData(), to.constData(), QStringLiteral("填充国家%1").arg(i), QStringLiteral("填充地区"));
    }
    return b.build();
}

} // namespace

class QQWryDatabaseTest : public IpHome {
protected:
    QString answer() {
        IpLocator ip = cip();
        ip.lookUp(QStringLiteral("1.1.1.1"));
        return ip.country() + QLatin1Char('/') + ip.area();
    }
    // Writes beside the database and renames over it, as an updater would; the
    // new file keeps the old one's modification time (as "cp -p" or tar would
    // leave it), so only its inode tells it apart when the size is the same.
    void replaceByRename(const QByteArray& bytes) {
        const QString fresh = path(QStringLiteral("\\mvp.dat.new"));
        writeBytes(QStringLiteral("\\mvp.dat.new"), bytes);
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(database().toStdString(), error);
        if (!error)
            std::filesystem::last_write_time(fresh.toStdString(), modified);
        std::filesystem::rename(fresh.toStdString(), database().toStdString(), error);
        ASSERT_FALSE(error) << error.message();
    }
    // Looks 1.2.3.4 up from four threads while change() runs; the answers
    // (country and area joined) outside `accepted` are counted as wrong.
    void lookUpWhile(const std::function<void()>& change, const QStringList& accepted) {
        std::atomic<bool> stop{false};
        std::atomic<int> lookups{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([&] {
                while (!stop.load()) {
                    IpLocator ip = cip();
                    ip.lookUp(QStringLiteral("1.2.3.4"));
                    if (!accepted.contains(ip.country() + ip.area()))
                        ++wrong;
                    ++lookups;
                }
            });
        }
        change();
        stop = true;
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(lookups.load(), 0);
    }
};

TEST_F(QQWryDatabaseTest, MapsTheFileOnceWhileItIsUnchanged) {
    writeDatabase(databaseSaying(QStringLiteral("甲"), QStringLiteral("乙")));
    const auto db = QQWryDatabase::forFile(database());
    EXPECT_EQ(db, QQWryDatabase::forFile(database()));
    const auto first = db->current();
    ASSERT_TRUE(first);
    EXPECT_EQ(answer(), QStringLiteral("甲/乙"));
    EXPECT_EQ(db->current(), first);
}

TEST_F(QQWryDatabaseTest, SeesTheFileReplacedWhileOpen) {
    writeDatabase(databaseSaying(QStringLiteral("甲"), QStringLiteral("乙")));
    EXPECT_EQ(answer(), QStringLiteral("甲/乙"));
    const auto held = QQWryDatabase::forFile(database())->current();

    replaceByRename(databaseSaying(QStringLiteral("丙"), QStringLiteral("丁")));
    EXPECT_EQ(answer(), QStringLiteral("丙/丁"));
    // A mapping still held by a lookup in progress keeps the old content.
    ASSERT_TRUE(held);
    EXPECT_NE(QByteArray(reinterpret_cast<const char*>(held->data()), int(held->size())),
              readBytes(QStringLiteral("\\mvp.dat")));

    // Rewritten in place: a larger file, then one of the same size.
    writeDatabase(databaseSaying(QStringLiteral("长长的名字"), QStringLiteral("丁")));
    EXPECT_EQ(answer(), QStringLiteral("长长的名字/丁"));
    writeDatabase(databaseSaying(QStringLiteral("短短的名字"), QStringLiteral("丁")));
    EXPECT_EQ(answer(), QStringLiteral("短短的名字/丁"));

    ASSERT_TRUE(QFile::remove(database()));
    EXPECT_EQ(answer(), QStringLiteral("/"));
    writeDatabase(databaseSaying(QStringLiteral("戊"), QStringLiteral("己")));
    EXPECT_EQ(answer(), QStringLiteral("戊/己"));
}

TEST_F(QQWryDatabaseTest, LooksAtTheDiskOnlyOncePerRecheckInterval) {
    writeDatabase(databaseSaying(QStringLiteral("甲"), QStringLiteral("乙")));
    EXPECT_EQ(answer(), QStringLiteral("甲/乙"));
    QQWryDatabase::setRecheckInterval(std::chrono::hours(1));
    replaceByRename(databaseSaying(QStringLiteral("丙"), QStringLiteral("丁")));
    EXPECT_EQ(answer(), QStringLiteral("甲/乙"));
    QQWryDatabase::setRecheckInterval(std::chrono::milliseconds(0));
    EXPECT_EQ(answer(), QStringLiteral("丙/丁"));
}

TEST_F(QQWryDatabaseTest, LookupsFromManyThreadsWhileTheFileIsReplaced) {
    const QByteArray a = databaseSaying(QStringLiteral("甲"), QStringLiteral("乙"));
    const QByteArray b = databaseSaying(QStringLiteral("丙丙"), QStringLiteral("丁丁"));
    writeDatabase(a);

    lookUpWhile(
        [&] {
            for (int i = 0; i < 200; ++i)
                replaceByRename(i % 2 ? a : b);
        },
        {QStringLiteral("甲乙"), QStringLiteral("丙丙丁丁")});
    EXPECT_EQ(answer(), QStringLiteral("甲/乙")); // the last version written
}

// An agent or an updater copies a new database over the old one ("cp"): the
// file is truncated and written again in place. A mapping held meanwhile
// stays whole, and lookups meanwhile give the old answer, the new one, or none.
TEST_F(QQWryDatabaseTest, RewritesInPlaceNeverEndTheProcess) {
    const QByteArray a = databaseSaying(QStringLiteral("甲"), QStringLiteral("乙"));
    const QByteArray b = largeDatabaseSaying(QStringLiteral("丙丙丙丙丙丙"), QStringLiteral("丁丁丁丁丁丁"));
    ASSERT_GT(b.size(), 4 * 4096);
    writeDatabase(b);
    EXPECT_EQ(answer(), QStringLiteral("丙丙丙丙丙丙/丁丁丁丁丁丁"));
    const auto held = QQWryDatabase::forFile(database())->current();
    ASSERT_TRUE(held);
    {
        QFile file(database());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(a.left(8)), 8);
    }
    // Every byte of the held mapping is still there, as it was.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(held->data()), int(held->size())), b);

    lookUpWhile(
        [&] {
            for (int i = 0; i < 200; ++i) {
                QFile file(database());
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    ADD_FAILURE() << "cannot rewrite " << database().toStdString();
                    return;
                }
                const QByteArray& bytes = i % 2 ? a : b;
                // Written in two parts, as a copy in progress leaves it between them.
                file.write(bytes.left(bytes.size() / 2));
                file.flush();
                file.write(bytes.mid(bytes.size() / 2));
            }
        },
        {QString(), QStringLiteral("甲乙"), QStringLiteral("丙丙丙丙丙丙丁丁丁丁丁丁")});
    EXPECT_EQ(answer(), QStringLiteral("甲/乙")); // the last version written
}
