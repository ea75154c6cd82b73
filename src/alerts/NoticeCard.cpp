/*
 * Builds notice-card contents, either from the notice page's ad values or from a pushed news page,
 * and flows their cleaned text into four width-bound lines. It also decides what each of a card's
 * two links does for the signed-in account. Every function is static and keeps no state. The
 * caller passes a text-measuring function so the flow matches the widget's font, and the link
 * rules read the purchase flag, id and addresses that the builders store on the card.
 */
#include "alerts/NoticeCard.h"

#include "alerts/PageText.h"

namespace movari {

std::array<QString, 4> NoticeCard::flowText(const QString& text, const std::function<int(const QString&)>& width) {
    std::array<QString, 4> lines;
    const QString cut = text.left(MaxChars) + QStringLiteral("   ");
    // Each character goes to the first of the four lines whose measured width is still below its
    // limit; once all four are at or past their limits, the remaining characters are dropped.
    for (const QChar c : cut) {
        // The first line still narrower than its width takes the character.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (width(lines[i]) < LineWidths[i]) {
                lines[i] += c;
                break;
            }
        }
    }
    return lines;
}

NoticeCardContent NoticeCard::fromAd(const NoticeAd& ad, const QString& heading,
                                     const std::function<int(const QString&)>& width) {
    NoticeCardContent card;
    card.heading = heading;
    // Only a trimmed "1" marks a purchase card; anything else, empty included, gives the plain
    // notice links.
    card.purchase = ad.buttonKind.trimmed() == QLatin1String("1");
    card.leftLink = card.purchase ? QStringLiteral("查看详情") : QStringLiteral("更多通知");
    card.rightLink = card.purchase ? QStringLiteral("购买") : QStringLiteral("查看");
    card.title = pagetext::clean(ad.title);
    card.moreUrl = ad.moreUrl;
    card.adUrl = ad.adUrl;
    card.id = ad.id;
    card.lines = flowText(pagetext::clean(ad.content), width);
    return card;
}

NoticeLinkAction NoticeCard::linkAction(Link link, const NoticeCardContent& card, const NoticeAccount& account) {
    // An agent counts as the administrator when the agent number equals the account id.
    // Administrators open linkBase plus a fixed query part plus the card id; others open the
    // card's own addresses. For example, a plain card's left link with linkBase "B" and id "7"
    // opens "B&b=2&ggi=7".
    const bool administrator = account.agentNumber == account.accountId;
    auto admin = [&](const QString& part) {
        return NoticeLinkAction{NoticeLinkAction::Kind::OpenUrl, account.linkBase + part + card.id};
    };
    if (!card.purchase) {
        if (link == Link::Left)
            return administrator ? admin(QStringLiteral("&b=2&ggi=")) : NoticeLinkAction{{}, card.moreUrl};
        return administrator ? admin(QStringLiteral("&b=1&ggi=")) : NoticeLinkAction{{}, card.adUrl};
    }
    if (link == Link::Left)
        return administrator ? admin(QStringLiteral("&b=1&ggi=")) : NoticeLinkAction{{}, card.adUrl};
    if (administrator)
        return admin(QStringLiteral("&b=0&ggi="));
    // Only a non-administrator's purchase link lands here: nothing opens, and the text is a
    // refusal naming the agent number.
    return {NoticeLinkAction::Kind::Refuse,
            QStringLiteral("您的账号：(") + account.agentNumber + QStringLiteral(")不是账户总管理员,不可操作!")};
}

QUrl NoticeCard::pushedNoticeAddress(const QString& id, const QString& kind, const QString& noticeServer,
                                     const QDateTime& now) {
    if (kind.trimmed() != QLatin1String("0")) {
        // The id goes into the query as data, whatever characters it holds.
        const QString stamp = now.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
        return QUrl(noticeServer + QStringLiteral("/ad1.jsp?I=") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
                    QStringLiteral("%20&%20x=") + QString::fromLatin1(QUrl::toPercentEncoding(stamp)));
    }
    const QUrl page(id.trimmed(), QUrl::StrictMode);
    if (!page.isValid() || (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")))
        return {};
    return page;
}

bool NoticeCard::fromNoticeServer(const QUrl& page, const QString& noticeServer) {
    const QString host = QUrl(noticeServer).host();
    // An empty server host never matches, so without a configured server no page counts as the
    // server's.
    return !host.isEmpty() && page.host().compare(host, Qt::CaseInsensitive) == 0;
}

NoticeCardContent NoticeCard::fromNewsPage(const QString& title, const QString& content, const QUrl& page,
                                           const std::function<int(const QString&)>& width) {
    NoticeCardContent card;
    card.heading = NewsHeading;
    card.title = pagetext::clean(title).left(NewsTitleChars);
    card.leftLink = AllNewsLink;
    card.rightLink = QStringLiteral("查看");
    card.newsPage = true;
    card.pageAddress = page.toString();
    card.lines = flowText(pagetext::clean(content), width);
    return card;
}

} // namespace movari
