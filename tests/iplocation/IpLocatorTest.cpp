/*
 * Tests IpLocator on QQWry files that QQWryBuilder or handMade writes into the fixture's
 * directory. It covers lookups through each record layout, gaps, addresses below the first range,
 * very small and damaged files, and the placeholder area text. It also checks that a failed lookup
 * keeps the earlier texts, that damage is logged once, and how the helpers addressToNumber,
 * numberToAddress and isAddress parse and print addresses. IpHome sets the recheck interval to
 * zero, so every lookUp sees the file as it is now, even right after a test rewrites or removes
 * it.
 */
#include "IpHome.h"

#include "iplocation/IpArea.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

using movari::IpLocator;
using Layout = QQWryBuilder::Layout;

namespace {

// Seven ranges in every record layout, with a gap after 1.0.1.0-1.0.3.255 and
// after 10.0.0.0/8.
QByteArray sampleDatabase() {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.0.0.255", QStringLiteral("澳大利亚"), QStringLiteral("亚太互联网络信息中心"));
    b.range("1.0.1.0", "1.0.3.255", QStringLiteral("福建省"), QStringLiteral("电信"), Layout::Mode1);
    b.range("1.0.8.0", "1.0.15.255", QStringLiteral("广东省广州市"), QStringLiteral("电信"), Layout::Mode2);
    b.range("10.0.0.0", "10.255.255.255", QStringLiteral("局域网"), QStringLiteral("对方和您在同一内部网"),
            Layout::Mode1ThenMode2);
    b.range("58.0.0.0", "58.255.255.255", QStringLiteral("  北京市 "), QStringLiteral(" CZ88.NET"),
            Layout::LocalRedirect);
    b.range("255.0.0.0", "255.255.254.255", QStringLiteral("IANA"), QStringLiteral("保留地址"));
    b.range("255.255.255.0", "255.255.255.255", QStringLiteral("纯真网络"), QStringLiteral("IP数据"));
    return b.build();
}

// Header, four bytes, the index records, then the bytes of `tail`; for
// hand-made damaged files. Record offsets count from the start of the tail.
QByteArray handMade(const std::vector<std::pair<const char*, std::uint32_t>>& index, const QByteArray& tail) {
    // The header holds the offset of the first index record and of the last one. The first is 12,
    // just past the 8-byte header and four zero bytes. Each index record is a 4-byte start address
    // plus a 3-byte offset, so with three records the tail starts at 12 + 21 = 33 and the last
    // record at 26.
    const std::uint32_t first = 12;
    const std::uint32_t tailAt = first + 7 * std::uint32_t(index.size());
    QByteArray file = QQWryBuilder::u32(first) + QQWryBuilder::u32(tailAt - 7) + QByteArray(4, '\0');
    for (const auto& [start, record] : index)
        file += QQWryBuilder::u32(QQWryBuilder::ip(start)) + QQWryBuilder::u24(tailAt + record);
    return file + tail;
}

QByteArray endIp(const char* dotted) {
    // The four-byte end address that opens every data record.
    return QQWryBuilder::u32(QQWryBuilder::ip(dotted));
}

} // namespace

class IpLocatorTest : public IpHome {};

TEST_F(IpLocatorTest, LooksAddressesUpInEveryRecordLayout) {
    writeDatabase(sampleDatabase());
    struct Case {
        const char* address;
        int code;
        const char* country;
        const char* local;
    };
    // An address in a gap, or below the first range, answers NotInRange but still fills in the
    // texts of the range below it, or of the first range. In 58.300.-4.1, 300 is capped at 255 and
    // -4 reads as 4.
    const Case cases[] = {
        {"1.0.0.5", IpLocator::Found, "澳大利亚", "亚太互联网络信息中心"},
        {"1.0.0.0", IpLocator::Found, "澳大利亚", "亚太互联网络信息中心"},
        {"1.0.2.200", IpLocator::Found, "福建省", "电信"},                // mode 1
        {"1.0.5.1", IpLocator::NotInRange, "福建省", "电信"},             // gap: the range below
        {"1.0.15.255", IpLocator::Found, "广东省广州市", "电信"},         // mode 2
        {"10.1.2.3", IpLocator::Found, "局域网", "对方和您在同一内部网"}, // mode 1 to mode 2
        {"11.0.0.1", IpLocator::NotInRange, "局域网", "对方和您在同一内部网"},
        {"0.0.0.1", IpLocator::NotInRange, "澳大利亚", "亚太互联网络信息中心"}, // below the first range
        {"58.300.-4.1", IpLocator::Found, "北京市", "未知"},                    // 58.255.4.1; placeholder; blanks
        {"300.1.1.1", IpLocator::Found, "IANA", "保留地址"},                    // 255.1.1.1
        {"1.0.0.x", IpLocator::Found, "澳大利亚", "亚太互联网络信息中心"},      // a part that is no number is 0
        {"1.0.2.9.77", IpLocator::Found, "福建省", "电信"},                     // parts after the fourth are ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh locator for each case, so no texts carry over from an earlier lookup.
        IpLocator ip = cip();
        EXPECT_EQ(ip.lookUp(QString::fromLatin1(c.address)), c.code);
        EXPECT_EQ(ip.country(), QString::fromUtf8(c.country));
        EXPECT_EQ(ip.area(), QString::fromUtf8(c.local));
    }
}

TEST_F(IpLocatorTest, AddressOfFewerThanFourPartsGivesEmptyTexts) {
    writeDatabase(sampleDatabase());
    for (const char* address : {"1.2.3", "", "10"}) {
        IpLocator ip = cip();
        // Fewer than four parts is no address, yet lookUp still answers Found and leaves the texts
        // as they were, which for a new locator means empty.
        EXPECT_EQ(ip.lookUp(QString::fromLatin1(address)), IpLocator::Found) << address;
        EXPECT_EQ(ip.country(), QString());
        EXPECT_EQ(ip.area(), QString());
    }
}

TEST_F(IpLocatorTest, DatabaseOfOneOrTwoRecordsAnswersUnknown) {
    QQWryBuilder one;
    one.range("1.0.0.0", "1.255.255.255", QStringLiteral("甲"), QStringLiteral("乙"));
    QQWryBuilder two = one;
    two.range("2.0.0.0", "2.255.255.255", QStringLiteral("丙"), QStringLiteral("丁"));
    // A header whose last record lies before its first holds no records at all.
    const QByteArray reversed = QQWryBuilder::u32(40) + QQWryBuilder::u32(12) + QByteArray(40, 'x');
    for (const QByteArray& file : {one.build(), two.build(), reversed}) {
        writeDatabase(file);
        IpLocator ip = cip();
        EXPECT_EQ(ip.lookUp(QStringLiteral("1.2.3.4")), IpLocator::EmptyDatabase);
        EXPECT_EQ(ip.country(), QStringLiteral("未知"));
        EXPECT_EQ(ip.area(), QString());
    }
}

TEST_F(IpLocatorTest, ThreeRecordsAreEnoughToAnswer) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", QStringLiteral("甲"), QStringLiteral("乙"));
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("丙"), QStringLiteral("丁"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("戊"), QStringLiteral("己"));
    writeDatabase(b.build());
    IpLocator ip = cip();
    EXPECT_EQ(ip.lookUp(QStringLiteral("2.1.1.1")), IpLocator::Found);
    EXPECT_EQ(ip.country() + ip.area(), QStringLiteral("丙丁"));
    // Three ranges give a recordCount of 2, one less than the number written.
    EXPECT_EQ(ip.recordCount(), 2);
}

TEST_F(IpLocatorTest, PlaceholderComesFromTheServiceSettings) {
    QQWryBuilder b;
    b.range("1.0.0.0", "1.255.255.255", QStringLiteral("IANA"), QStringLiteral("WWW.EXAMPLE.ORG 的数据"));
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("IANA"), QStringLiteral(" CZ88.NET"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    writeDatabase(b.build());
    writeBytes(QStringLiteral("\\service.ini"), "[service]\nIpPlaceholder=WWW.EXAMPLE.ORG\n");

    // Reads mvp.dat and service.ini from the program directory. An area that holds the configured
    // IpPlaceholder reads as 未知, while the builder's own " CZ88.NET" area is then plain text and
    // only trimmed.
    IpLocator ip; // program directory and its settings
    ip.lookUp(QStringLiteral("1.1.1.1"));
    EXPECT_EQ(ip.area(), QStringLiteral("未知"));
    ip.lookUp(QStringLiteral("2.1.1.1"));
    EXPECT_EQ(ip.area(), QStringLiteral("CZ88.NET")); // not this database's placeholder
    // ipArea joins the country and area of the program directory's database with nothing between
    // them.
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.1.1.1")), QStringLiteral("IANA未知"));
}

TEST_F(IpLocatorTest, IpAreaJoinsBothTextsOfTheProgramDirectoryDatabase) {
    writeDatabase(sampleDatabase());
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.0.9.9")), QStringLiteral("广东省广州市电信"));
    EXPECT_EQ(movari::ipArea(QStringLiteral("58.1.1.1")), QStringLiteral("北京市未知"));
    // An address of three parts, and later a missing database file, both give an empty text rather
    // than an error.
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.2.3")), QString());
    QFile::remove(database());
    EXPECT_EQ(movari::ipArea(QStringLiteral("1.0.9.9")), QString());
}

TEST_F(IpLocatorTest, RedirectBelowTwelveIsAnEmptyText) {
    QQWryBuilder b;
    const std::uint32_t local = b.text(QStringLiteral("本地"));
    // A record built by hand: the end address, then a mode-2 redirect to offset 8, which lies
    // inside the header and so gives an empty country, then a mode-2 redirect to the area text.
    const std::uint32_t record =
        b.data(endIp("1.255.255.255") + '\x02' + QQWryBuilder::u24(8) + '\x02' + QQWryBuilder::u24(local));
    b.index(QQWryBuilder::ip("1.0.0.0"), record);
    b.range("2.0.0.0", "2.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    b.range("3.0.0.0", "3.255.255.255", QStringLiteral("x"), QStringLiteral("y"));
    writeDatabase(b.build());
    IpLocator ip = cip();
    EXPECT_EQ(ip.lookUp(QStringLiteral("1.1.1.1")), IpLocator::Found);
    EXPECT_EQ(ip.country(), QString());
    EXPECT_EQ(ip.area(), QStringLiteral("本地"));
}

TEST_F(IpLocatorTest, LeadByteAtTheEndOfTheFileEndsTheText) {
    // The tail holds the country text, then the record: end IP, a mode-2
    // redirect to the country, and the local text, which is the file's last
    // bytes and ends in a lone lead byte.
    const std::uint32_t tailAt = 12 + 7 * 3;
    const QByteArray country = QQWryBuilder::gbk(QStringLiteral("上海市")) + '\0';
    const std::uint32_t record = std::uint32_t(country.size());
    const QByteArray local = "AB" + QQWryBuilder::gbk(QStringLiteral("网")) + '\xB1';
    writeDatabase(handMade({{"1.0.0.0", record}, {"2.0.0.0", record}, {"3.0.0.0", record}},
                           country + endIp("3.255.255.255") + '\x02' + QQWryBuilder::u24(tailAt) + local));
    IpLocator ip = cip();
    EXPECT_EQ(ip.lookUp(QStringLiteral("2.2.2.2")), IpLocator::Found);
    EXPECT_EQ(ip.country(), QStringLiteral("上海市"));
    // The trailing 0xB1 has no second byte before the file ends, so it is dropped and the area
    // stops after the last whole character.
    EXPECT_EQ(ip.area(), QStringLiteral("AB网"));
}

TEST_F(IpLocatorTest, DamagedFilesGiveNoAnswer) {
    const QByteArray text = QQWryBuilder::gbk(QStringLiteral("湖南省")) + '\0';
    const std::uint32_t tailAt = 12 + 7 * 3;
    const auto threeRecords = [](std::uint32_t record) -> std::vector<std::pair<const char*, std::uint32_t>> {
        return {{"1.0.0.0", record}, {"2.0.0.0", record}, {"3.0.0.0", record}};
    };
    struct Case {
        const char* name;
        QByteArray file;
    };
    // In both redirect cases the record sits at tail offset 0. tailAt + 4 is the redirect byte
    // just after the 4-byte end address, so "to itself" points back at its own redirect. In "in a
    // circle", tailAt + 8 is the second redirect, which points back to tailAt + 4.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"shorter than its header", QByteArray("\x0c\0\0", 3)},
        {"index past the end", QQWryBuilder::u32(0xFFFF00) + QQWryBuilder::u32(0xFFFF00 + 70)},
        {"record past the end",
         handMade({{"1.0.0.0", 0x100000}, {"2.0.0.0", 0x100000}, {"3.0.0.0", 0x100000}}, QByteArray())},
        {"redirect to itself", handMade(threeRecords(0), endIp("9.0.0.0") + '\x01' + QQWryBuilder::u24(tailAt + 4))},
        {"redirects in a circle", handMade(threeRecords(0), endIp("9.0.0.0") + '\x01' + QQWryBuilder::u24(tailAt + 8) +
                                                                '\x02' + QQWryBuilder::u24(tailAt + 4))},
        {"redirect past the end", handMade(threeRecords(0), endIp("9.0.0.0") + '\x02' + QQWryBuilder::u24(0xFFFFFF))},
        {"redirect cut short", handMade(threeRecords(0), endIp("9.0.0.0") + '\x01' + QQWryBuilder::u24(0).left(2))},
        {"end record cut short", handMade(threeRecords(0), endIp("9.0.0.0").left(3))},
        {"text without its end", handMade(threeRecords(0), endIp("9.0.0.0") + QByteArray("Beijing"))},
        {"second text without its end", handMade(threeRecords(0), endIp("9.0.0.0") + text + "Unicom")},
        {"second text missing", handMade(threeRecords(0), endIp("9.0.0.0") + text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDatabase(c.file);
        IpLocator fresh = cip();
        // However the file is damaged, the lookup answers Found with both texts empty, never with
        // another code.
        EXPECT_EQ(fresh.lookUp(QStringLiteral("2.0.0.1")), IpLocator::Found);
        EXPECT_EQ(fresh.country(), QString());
        EXPECT_EQ(fresh.area(), QString());
    }
}

TEST_F(IpLocatorTest, FailedLookupKeepsThePreviousTexts) {
    writeDatabase(sampleDatabase());
    IpLocator ip = cip();
    // The texts from a good lookup must survive three failures in turn: a short address, a damaged
    // file and a removed file.
    ASSERT_EQ(ip.lookUp(QStringLiteral("1.0.2.1")), IpLocator::Found);
    EXPECT_EQ(ip.lookUp(QStringLiteral("1.0.2")), IpLocator::Found);
    EXPECT_EQ(ip.country() + ip.area(), QStringLiteral("福建省电信"));

    writeDatabase(handMade({{"1.0.0.0", 0}, {"2.0.0.0", 0}, {"3.0.0.0", 0}},
                           endIp("9.0.0.0") + '\x01' + QQWryBuilder::u24(12 + 21 + 4)));
    EXPECT_EQ(ip.lookUp(QStringLiteral("2.0.0.1")), IpLocator::Found);
    EXPECT_EQ(ip.country() + ip.area(), QStringLiteral("福建省电信"));

    QFile::remove(database());
    EXPECT_EQ(ip.lookUp(QStringLiteral("1.0.0.1")), IpLocator::Found);
    EXPECT_EQ(ip.country() + ip.area(), QStringLiteral("福建省电信"));
}

TEST(IpLocatorNumbers, addressToNumber) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // Parts above 255, however long, are capped at 255. A minus sign is dropped, so -300 also
    // gives 255. A part with any other character, such as "a" or "1x", reads as 0, but blanks
    // around digits are allowed. Fewer than four parts gives no value.
    const Case cases[] = {
        {"1.2.3.4", 0x01020304u},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"300.-4.0.0", 0xFF040000u},
        {"-300.0.0.1", 0xFF000001u},
        {"99999999999999999999.1.1.1", 0xFF010101u},
        {"a.b.c.d", 0u},
        {"1x.2.3.4", 0x00020304u},
        {" 7 .8.9.10", 0x0708090Au},
        {"1.2.3.4.5", 0x01020304u},
        {"1.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IpLocator::addressToNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Plain addresses take a quicker path than the others; both must follow the
// same rules. Every combination of these parts, and each with a flaw.
TEST(IpLocatorNumbers, AddressToNumberOfEveryShapeOfPart) {
    // Thirteen shapes of part with the value each must give. The fourth part takes seven of them,
    // so the loops check 13 × 13 × 13 × 7 = 15379 texts, each also with a fifth part added, which
    // must not change the value.
    const std::pair<const char*, std::uint32_t> parts[] = {
        {"0", 0},     {"7", 7},      {"10", 10}, {"99", 99}, {"007", 7}, {"255", 255}, {"256", 255},
        {"999", 255}, {"1000", 255}, {"", 0},    {"-4", 4},  {" 5", 5},  {"6x", 0},
    };
    int checked = 0;
    for (const auto& [a, va] : parts) {
        for (const auto& [b, vb] : parts) {
            for (const auto& [c, vc] : parts) {
                for (const auto& [d, vd] : {parts[0], parts[3], parts[5], parts[7], parts[8], parts[9], parts[12]}) {
                    const QString text =
                        QStringLiteral("%1.%2.%3.%4")
                            .arg(QLatin1String(a), QLatin1String(b), QLatin1String(c), QLatin1String(d));
                    const std::uint32_t value = va << 24 | vb << 16 | vc << 8 | vd;
                    ASSERT_EQ(IpLocator::addressToNumber(text), value) << qPrintable(text);
                    ASSERT_EQ(IpLocator::addressToNumber(text + QStringLiteral(".1")), value) << qPrintable(text);
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 13 * 13 * 13 * 7);
    // A text has a value exactly when it holds at least three dots, so "1.2.3." and "..." parse,
    // with their empty parts read as 0.
    for (const char* text : {"1.2.3", "1.2.3.", "...", "1..2", "1.2.3.4"})
        EXPECT_EQ(IpLocator::addressToNumber(QString::fromLatin1(text)).has_value(), QByteArray(text).count('.') >= 3)
            << text;
}

TEST_F(IpLocatorTest, ClearStartsTheNextLookupFromEmptyTexts) {
    writeDatabase(sampleDatabase());
    IpLocator ip = cip();
    ASSERT_EQ(ip.lookUp(QStringLiteral("1.0.2.1")), IpLocator::Found);
    ip.clear();
    EXPECT_EQ(ip.country(), QString());
    EXPECT_EQ(ip.area(), QString());
    EXPECT_EQ(ip.lookUp(QStringLiteral("1.0.2")), IpLocator::Found); // fewer than four parts: texts stay
    EXPECT_EQ(ip.country() + ip.area(), QString());
    // The mapping and its texts serve on.
    ASSERT_EQ(ip.lookUp(QStringLiteral("1.0.8.1")), IpLocator::Found);
    EXPECT_EQ(ip.country() + ip.area(), QStringLiteral("广东省广州市电信"));
}

namespace {

QStringList g_ipLocationLog;

// Keeps only messages of the movari.iplocation category, so other logging cannot change the count.
void keepIpLocationLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category) == "movari.iplocation")
        g_ipLocationLog.append(message);
}

} // namespace

TEST_F(IpLocatorTest, DamagedFileIsReportedOnceInTheLog) {
    writeDatabase(handMade({{"1.0.0.0", 0}, {"2.0.0.0", 0}, {"3.0.0.0", 0}}, endIp("9.0.0.0") + QByteArray("Beijing")));
    g_ipLocationLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepIpLocationLog);
    // Three separate locators read the same damaged file, and the damage must be reported once
    // across all of them, not once per locator.
    for (int i = 0; i < 3; ++i) {
        IpLocator fresh = cip();
        fresh.lookUp(QStringLiteral("2.0.0.1"));
    }
    // The old handler is put back before the assertions, so a failed ASSERT cannot leave this
    // handler installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_ipLocationLog.size(), 1) << g_ipLocationLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_ipLocationLog.first().contains(QLatin1String("damaged"))) << g_ipLocationLog.first().toStdString();
    EXPECT_TRUE(g_ipLocationLog.first().contains(QLatin1String("a text runs off the end of the file")));
}

TEST(IpLocatorNumbers, NumberToAddressAndIsAddress) {
    EXPECT_EQ(IpLocator::numberToAddress(0), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(IpLocator::numberToAddress(0x01020304), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(IpLocator::numberToAddress(0xFFFFFFFF), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(IpLocator::numberToAddress(*IpLocator::addressToNumber(QStringLiteral("192.168.10.200"))),
              QStringLiteral("192.168.10.200"));

    // isAddress needs exactly four parts, each at most 255 and without a minus sign, yet it
    // accepts parts with letters, such as "a.b.c.d" and "12abc".
    const std::pair<const char*, bool> cases[] = {
        {"1.2.3.4", true}, {"255.0.0.255", true}, {"a.b.c.d", true},    {"12abc.0.0.0", true},
        {"1.2.3", false},  {"1.2.3.4.5", false},  {"256.1.1.1", false}, {"-1.0.0.0", false},
    };
    for (const auto& [text, isIp] : cases)
        EXPECT_EQ(IpLocator::isAddress(QString::fromLatin1(text)), isIp) << text;
}
