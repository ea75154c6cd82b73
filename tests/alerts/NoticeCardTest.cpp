/*
 * Checks NoticeCard's pure helpers: flowing text into four lines measured by a given width
 * function, filling a card from a notice record or a news page, choosing a link's action by
 * account, and building and checking pushed-notice addresses. fakeWidth gives every character a
 * fixed width, so line breaks come out as exact counts and pixel sums. Each test calls the static
 * functions directly and compares the returned values; no window or network is involved.
 */
#include "alerts/NoticeCard.h"

#include <gtest/gtest.h>

using namespace movari;

namespace {

// A text's width: 14 px per CJK character, 7 px for anything else.
int fakeWidth(const QString& text) {
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2E80 ? 14 : 7;
    return w;
}

// Concatenates the four flowed lines so the whole result can be compared with a slice of the
// input.
QString joined(const std::array<QString, 4>& lines) {
    return lines[0] + lines[1] + lines[2] + lines[3];
}

} // namespace

// Six CJK characters measure 84 px, well under the first line, so all stay there with three spaces
// appended and the later lines stay empty.
TEST(NoticeCardTest, ShortTextStaysOnTheFirstLine) {
    const auto lines = NoticeCard::flowText(QStringLiteral("系统维护通知"), fakeWidth);
    EXPECT_EQ(lines[0], QStringLiteral("系统维护通知   "));
    EXPECT_TRUE(lines[1].isEmpty());
}

// Eighteen CJK characters measure 252 px, under both widths, and nineteen measure 266, reaching
// both, so every line holds 19 and the four lines use 76 characters; the rest is dropped. For
// Latin text the first line stops at 37 characters, 259 px.
TEST(NoticeCardTest, TextFlowsByWidthIntoFourLinesAndTheRestIsDropped) {
    const QString text = QString(200, QChar(0x4E2D)); // 200 CJK characters
    const auto lines = NoticeCard::flowText(text, fakeWidth);
    // A line takes characters while it is narrower than its width: 259 / 14 -> 19, 265 / 14 -> 19.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), 19) << i;
        EXPECT_GE(fakeWidth(lines[i]), NoticeCard::LineWidths[i]);
        EXPECT_LT(fakeWidth(lines[i].chopped(1)), NoticeCard::LineWidths[i]);
    }
    EXPECT_EQ(joined(lines), text.left(76));

    // Latin text: 95 characters at most, then the three spaces, all of it fits.
    const QString latin = QString(200, QLatin1Char('a'));
    const auto flowed = NoticeCard::flowText(latin, fakeWidth);
    EXPECT_EQ(joined(flowed), latin.left(95) + QStringLiteral("   "));
    EXPECT_EQ(flowed[0].size(), 37);
}

// Button kind "7" in this record makes a purchase card with the links 查看详情 and 购买; kind "0" gives
// 更多通知 and 查看 instead, and the heading follows the constant passed in.
TEST(NoticeCardTest, FillingFromTheNoticePage) {
    const NoticeAd purchase{"1", "内容", "标题", "http://m/", "http://a/", "7"};
    const NoticeCardContent card = NoticeCard::fromAd(purchase, NoticeCard::SignInHeading, fakeWidth);
    EXPECT_EQ(card.heading, QStringLiteral("MOVARI通知"));
    EXPECT_EQ(card.title, QStringLiteral("标题"));
    EXPECT_EQ(card.leftLink, QStringLiteral("查看详情"));
    EXPECT_EQ(card.rightLink, QStringLiteral("购买"));
    EXPECT_TRUE(card.purchase);
    NoticeAd plain = purchase;
    plain.buttonKind = QStringLiteral("0");
    const NoticeCardContent other = NoticeCard::fromAd(plain, NoticeCard::PushedHeading, fakeWidth);
    EXPECT_EQ(other.leftLink, QStringLiteral("更多通知"));
    EXPECT_EQ(other.rightLink, QStringLiteral("查看"));
}

// The admin account has equal ids, the agent does not. The admin always gets the login address
// with b and ggi set to the card id added; the agent gets the card's more or ad address, except
// the purchase card's right link, which is refused with a message naming the agent's id.
TEST(NoticeCardTest, Links) {
    NoticeCardContent card;
    card.id = QStringLiteral("7");
    card.moreUrl = QStringLiteral("http://more/");
    card.adUrl = QStringLiteral("http://ad/");
    const NoticeAccount admin{"1001", "1001", "http://w/login?x=1"};
    const NoticeAccount agent{"1001", "2002", "http://w/login?x=1"};
    using L = NoticeCard::Link;
    struct Case {
        bool purchase;
        L link;
        NoticeAccount account;
        NoticeLinkAction::Kind kind;
        QString text;
    };
    const std::vector<Case> cases = {
        {false, L::Left, admin, NoticeLinkAction::Kind::OpenUrl, "http://w/login?x=1&b=2&ggi=7"},
        {false, L::Left, agent, NoticeLinkAction::Kind::OpenUrl, "http://more/"},
        {false, L::Right, admin, NoticeLinkAction::Kind::OpenUrl, "http://w/login?x=1&b=1&ggi=7"},
        {false, L::Right, agent, NoticeLinkAction::Kind::OpenUrl, "http://ad/"},
        {true, L::Left, admin, NoticeLinkAction::Kind::OpenUrl, "http://w/login?x=1&b=1&ggi=7"},
        {true, L::Left, agent, NoticeLinkAction::Kind::OpenUrl, "http://ad/"},
        {true, L::Right, admin, NoticeLinkAction::Kind::OpenUrl, "http://w/login?x=1&b=0&ggi=7"},
        {true, L::Right, agent, NoticeLinkAction::Kind::Refuse, "您的账号：(2002)不是账户总管理员,不可操作!"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        card.purchase = cases[i].purchase;
        const NoticeLinkAction action = NoticeCard::linkAction(cases[i].link, card, cases[i].account);
        EXPECT_EQ(action.kind, cases[i].kind) << i;
        EXPECT_EQ(action.text, cases[i].text) << i;
    }
}

TEST(NoticeCardTest, PushedNoticeAddress) {
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 5, 7));
    EXPECT_EQ(NoticeCard::pushedNoticeAddress("12", "1", "http://login.example", now).toString(QUrl::FullyEncoded),
              QStringLiteral("http://login.example/ad1.jsp?I=12%20&%20x=2026%2F3%2F4%209%3A05%3A07"));
    // An id cannot add parameters of its own.
    EXPECT_EQ(NoticeCard::pushedNoticeAddress("1&b=2", "2", "http://l", now).query(QUrl::FullyEncoded).left(10),
              QStringLiteral("I=1%26b%3D"));
    EXPECT_EQ(NoticeCard::pushedNoticeAddress("https://news.example/a?id=1", "0", "http://l", now),
              QUrl("https://news.example/a?id=1"));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "", "not a url"})
        EXPECT_TRUE(NoticeCard::pushedNoticeAddress(refused, "0", "http://l", now).isEmpty()) << refused;
    EXPECT_TRUE(NoticeCard::fromNoticeServer(QUrl("http://LOGIN.example/ad1.jsp?I=1"), "http://login.example"));
    EXPECT_FALSE(NoticeCard::fromNoticeServer(QUrl("http://news.example/"), "http://login.example"));
}

// A news-page card cuts a 20-character title to 16, flows the body like a notice with three
// trailing spaces, and sets newsPage.
TEST(NoticeCardTest, NewsPageCard) {
    const NoticeCardContent card = NoticeCard::fromNewsPage(QString(20, QLatin1Char('T')), QStringLiteral("正文"),
                                                            QUrl("http://news.example/1"), fakeWidth);
    EXPECT_EQ(card.heading, QStringLiteral("本公司新闻通知"));
    EXPECT_EQ(card.leftLink, QStringLiteral("本公司全部通知"));
    EXPECT_EQ(card.title.size(), 16);
    EXPECT_EQ(card.lines[0], QStringLiteral("正文   "));
    EXPECT_TRUE(card.newsPage);
}
