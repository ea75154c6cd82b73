/*
 * Checks how RelayRequest builds a query URL from its base, path and the fields a to e, followed
 * by an rd cache-buster. It also checks how urlValue escapes values. scrambledRelay fills a, b and
 * c with XorHex of its arguments under the given key. Fields set afterwards stay plain.
 */
#include "remote/RelayUrl.h"

#include "core/TextCodecs.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// "&rd=" + date and time + a fraction in [0, 1), at the very end.
const QRegularExpression RdAtEnd(QStringLiteral(R"(&rd=\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2}0\.\d+$)"));

} // namespace

TEST(RelayUrlTest, TokenRequestIsPlainAndEndsWithCacheBuster) {
    RelayRequest r;
    r.base = QStringLiteral("http://relay.example");
    r.path = QStringLiteral("/Wx_info.ashx");
    r.a = QStringLiteral("u100");
    r.b = QStringLiteral("20160");
    r.c = QStringLiteral("GetToken");
    r.d = QStringLiteral("gh_1");
    const QString url = r.url();
    EXPECT_TRUE(
        url.startsWith(QStringLiteral("http://relay.example/Wx_info.ashx?a=u100&b=20160&c=GetToken&d=gh_1&rd=")))
        << url.toStdString();
    EXPECT_TRUE(RdAtEnd.match(url).hasMatch()) << url.toStdString();
}

TEST(RelayUrlTest, ScrambledCommandCarriesOptionalValuesInOrder) {
    RelayRequest r = scrambledRelay(QStringLiteral("http://r"), QStringLiteral("/m/WxJk.ashx"), QStringLiteral("u1"),
                                    QStringLiteral("7"), QStringLiteral("GYdWx"), 0x3C);
    r.d = QStringLiteral("openid-1");
    r.e = QStringLiteral("gh_1");
    // Only a, b and c are scrambled. d and e go in as given, in letter order, and rd still comes
    // last.
    const QString expected = QStringLiteral("http://r/m/WxJk.ashx?a=") + XorHex(QStringLiteral("u1"), 0x3C) +
                             QStringLiteral("&b=") + XorHex(QStringLiteral("7"), 0x3C) + QStringLiteral("&c=") +
                             XorHex(QStringLiteral("GYdWx"), 0x3C) + QStringLiteral("&d=openid-1&e=gh_1&rd=");
    EXPECT_TRUE(r.url().startsWith(expected)) << r.url().toStdString();
    EXPECT_TRUE(RdAtEnd.match(r.url()).hasMatch());
}

TEST(RelayUrlTest, NoBaseGivesNoUrl) {
    RelayRequest r;
    r.path = QStringLiteral("/Wx_info.ashx");
    // Without a base there is no URL at all, not even a relative one.
    EXPECT_TRUE(r.url().isEmpty());
}

TEST(RelayUrlTest, CacheBusterDiffersBetweenCalls) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(cacheBuster());
    // 200 calls in a row give 200 distinct values, so the fraction part changes even within one
    // second.
    EXPECT_EQ(seen.size(), 200);
}

TEST(RelayUrlTest, ValuesStayAsTheyAreUnlessTheyWouldBreakTheUrl) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12,15", "12,15"},   {"o6_bmjrPTlm6_2sgVt7hMZOPfL2M", "o6_bmjrPTlm6_2sgVt7hMZOPfL2M"},
        {"a&b=1", "a%26b=1"}, {"x#frag", "x%23frag"},
        {"50%", "50%25"},     {"a+b", "a%2Bb"},
    };
    // Only characters that would end or change a query value are percent-encoded: ampersand, hash,
    // percent and plus. Commas and underscores stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(urlValue(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
