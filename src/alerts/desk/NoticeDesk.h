#pragma once

#include "alerts/NoticeCard.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <utility>

namespace movari {

class ConsoleWindow;
class Desktop;
class DesktopNotifications;
class MessagePresenter;
class NoticeCardView;
class SignIn;
class WebEngineBrowser;

// The notice cards: the service's notice once per sign-in (from the notice
// page, else from the sign-in's first answer), and the notices the console
// pushes, each read from its page in a hidden browser that goes once the
// card shows. Links open in the desktop's browser or, for more news, in the
// console.
class NoticeDesk final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        SignIn& signIn;
        QString loginServer;
        MessagePresenter& messages;
        ConsoleWindow& window;
        Desktop& desktop;
    };
    explicit NoticeDesk(Parts parts, QObject* parent = nullptr);
    ~NoticeDesk() override;

    // The page pushed a notice ("openNotice"): its page is read, then its card shows.
    void openPushedNotice(const QString& id, const QString& kind);
    // The sign-in notice's card goes.
    void closeNoticeCard();
    // The console's account values the notice links are built with.
    void setAccount(const NoticeAccount& account) { m_account = account; }

    NoticeCardView& noticeCard() { return *m_noticeView; }
    NoticeCardView& pushedNoticeCard() { return *m_pushedView; }
    // A pushed notice's hidden page is loaded (it goes once its card shows).
    bool pushedNoticePageAlive() const { return m_pushedNoticeBrowser != nullptr; }
    // The visible cards go above a window that was just raised.
    void raiseCards();
    // Cards as desktop notifications, where windows cannot be placed (a
    // Wayland platform): the card's title and lines, its two links as actions.
    void setCardsAsNotifications(bool on);
    bool cardsAsNotifications() const { return m_notifications != nullptr; }

Q_SIGNALS:
    // A script for the console page ("Top_MoreNews()").
    void consoleScript(const QString& script);
    // The sign-in notice's links, which the page reads back ("more_url", "ad_url").
    void noticeAddresses(const QString& moreUrl, const QString& adUrl);

private:
    void showSignInNotice();
    void readPushedNotice(const QUrl& page);
    void dropPushedNoticeBrowser();
    // The card on its view, or as a notification under key.
    void showCard(NoticeCardView& view, const QString& key, const NoticeCardContent& card);
    void openLink(const NoticeCardContent& card, NoticeCard::Link link);
    void notificationAction(const QString& key, const QString& action);

    Parts m_parts;
    std::unique_ptr<NoticeCardView> m_noticeView;
    std::unique_ptr<NoticeCardView> m_pushedView;
    // Loads the page of a notice the console pushes; made on the first push.
    std::unique_ptr<WebEngineBrowser> m_pushedNoticeBrowser;
    QString m_pushedNoticeId;
    // The notice title and text of the sign-in's first answer.
    std::pair<QString, QString> m_firstStageNotice;
    NoticeAccount m_account;
    // Cards shown as notifications, by key, for their actions.
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::map<QString, NoticeCardContent> m_notified;
};

} // namespace movari
