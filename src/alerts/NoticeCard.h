#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>

namespace movari {

// The notice page's "ad" values a card is filled from.
struct NoticeAd {
    QString buttonKind; // "anniu_leixing": "1" a purchase notice
    QString content;
    QString title;
    QString moreUrl;
    QString adUrl;
    QString id;
};

// The agent's account as the links need it (the console's "kuse", "use", "weblgurl").
struct NoticeAccount {
    QString accountId;   // anniu_iid
    QString agentNumber; // anniu_ghao
    QString linkBase;    // anniu_lxdenglu
};

// A notice card's content: heading, title, four text lines and two links.
struct NoticeCardContent {
    QString heading;
    QString title;
    std::array<QString, 4> lines;
    QString leftLink;
    QString rightLink;
    bool purchase = false;
    // A pushed page that did not come from the notice server: its address; its
    // links show more news in the console and open the page.
    bool newsPage = false;
    QString pageAddress;
    QString id;
    QString moreUrl;
    QString adUrl;
};

// What a link click does.
struct NoticeLinkAction {
    enum class Kind { OpenUrl, Refuse } kind = Kind::OpenUrl;
    QString text; // the address, or the refusal message
};

// The notice cards at the bottom right: the service's notice after sign-in
// and the notices the console pushes. Filling and the link rules; the widget
// paints the card.
class NoticeCard {
public:
    static constexpr int MaxChars = 95;
    // Widths of the four text lines, device-independent pixels.
    static constexpr std::array<int, 4> LineWidths{259, 265, 265, 265};

    static inline const QString SignInHeading = QStringLiteral("MOVARI通知");
    static inline const QString PushedHeading = QStringLiteral("友情提醒");

    enum class Link { Left, Right };

    // The text cut to 95 characters plus three spaces, flowed into four lines
    // one character at a time by the width each line has; the rest is dropped.
    static std::array<QString, 4> flowText(const QString& text, const std::function<int(const QString&)>& width);
    static NoticeCardContent fromAd(const NoticeAd& ad, const QString& heading,
                                    const std::function<int(const QString&)>& width);
    static NoticeLinkAction linkAction(Link link, const NoticeCardContent& card, const NoticeAccount& account);

    static inline const QString NewsHeading = QStringLiteral("本公司新闻通知");
    static inline const QString AllNewsLink = QStringLiteral("本公司全部通知");
    static constexpr int NewsTitleChars = 16;

    // The page of a pushed notice ("tuisong"): for a kind other than "0" the
    // notice with that id on the notice server, for "0" the id itself as an
    // address (http and https only; empty when it is neither).
    static QUrl pushedNoticeAddress(const QString& id, const QString& kind, const QString& noticeServer,
                                    const QDateTime& now);
    // Whether a loaded page came from the notice server.
    static bool fromNoticeServer(const QUrl& page, const QString& noticeServer);
    // A news page's card from its title and content elements.
    static NoticeCardContent fromNewsPage(const QString& title, const QString& content, const QUrl& page,
                                          const std::function<int(const QString&)>& width);
};

} // namespace movari
