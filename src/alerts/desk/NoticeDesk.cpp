/*
 * Shows two notice cards: the service's notice after each sign-in, and notices the console pushes.
 * Each card goes on its own view or, while notification mode is on, becomes a desktop notification
 * under a fixed key. The sign-in card comes from the sign-in's notice page, and falls back to the
 * first answer's title and text. A pushed notice is loaded in a hidden browser, and its values are
 * read asynchronously one after another. Once its card shows, the browser is dropped on a later
 * event-loop turn. Links from both views and from notification actions go through openLink.
 */
#include "alerts/desk/NoticeDesk.h"

#include "alerts/AlertsLog.h"
#include "alerts/view/NoticeCardView.h"
#include "platform/Desktop.h"
#include "platform/WorkingSet.h"
#include "platform/dbus/DesktopNotifications.h"
#include "platform/qt/WebEngineBrowser.h"
#include "signin/MessagePresenter.h"
#include "signin/SignIn.h"
#include "window/view/ConsoleWindow.h"

#include <QCursor>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace movari {

// Both views exist from construction on, so noticeCard and pushedNoticeCard always have a view to
// return.
NoticeDesk::NoticeDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_noticeView(std::make_unique<NoticeCardView>()),
      m_pushedView(std::make_unique<NoticeCardView>()) {
    // The first stage's answer carries a notice title and text: the card shows
    // them when the notice page has none of its own.
    connect(&m_parts.signIn, &SignIn::noticeReceived, this, [this](const QString& title, const QString& text) {
        // Only stored, and replaced by any later answer. It is used when the notice page has
        // neither content nor title.
        m_firstStageNotice = {title, text};
    });
    // The service's notice, once per sign-in, as soon as the notice page was read.
    connect(&m_parts.signIn, &SignIn::noticePageRead, this, &NoticeDesk::showSignInNotice);
    // Each view resolves its links against the content it currently holds.
    m_noticeView->setLinkHandler([this](NoticeCard::Link link) { openLink(m_noticeView->content(), link); });
    m_pushedView->setLinkHandler([this](NoticeCard::Link link) { openLink(m_pushedView->content(), link); });
}

namespace {
// The fixed keys give one notification slot per card kind. A newer card overwrites its kind's
// entry in m_notified.
const QString SignInNoticeKey = QStringLiteral("notice");
const QString PushedNoticeKey = QStringLiteral("pushedNotice");
const QString LeftLinkAction = QStringLiteral("left");
const QString RightLinkAction = QStringLiteral("right");
} // namespace

void NoticeDesk::setCardsAsNotifications(bool on) {
    // Off drops the notification object and the remembered cards, so the later cards show on their
    // views.
    if (!on) {
        m_notifications.reset();
        m_notified.clear();
        return;
    }
    // Already on: nothing changes, and the action connection is not made twice.
    if (m_notifications)
        return;
    m_notifications = std::make_unique<DesktopNotifications>();
    connect(m_notifications.get(), &DesktopNotifications::actionInvoked, this, &NoticeDesk::notificationAction);
}

void NoticeDesk::showCard(NoticeCardView& view, const QString& key, const NoticeCardContent& card) {
    if (!m_notifications) {
        // The card is placed at the pointer's current position.
        view.showCard(card, QCursor::pos());
        return;
    }
    // Blank lines are dropped and the rest trimmed, joined one per line.
    QStringList lines;
    for (const QString& line : card.lines)
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    // Only links with text become actions. A card with neither link gets no actions.
    QList<NotificationAction> actions;
    if (!card.leftLink.isEmpty())
        actions.append({LeftLinkAction, card.leftLink});
    if (!card.rightLink.isEmpty())
        actions.append({RightLinkAction, card.rightLink});
    // Remembered under its key so notificationAction can resolve the link later.
    m_notified[key] = card;
    // The card's title is used, else its heading.
    m_notifications->show(key, card.title.isEmpty() ? card.heading : card.title, lines.join(QLatin1Char('\n')),
                          actions);
}

void NoticeDesk::notificationAction(const QString& key, const QString& action) {
    const auto it = m_notified.find(key);
    // Keys not in m_notified, such as after notification mode was turned off, are ignored.
    if (it == m_notified.end())
        return;
    // Action ids other than the two link ids do nothing.
    if (action == LeftLinkAction)
        openLink(it->second, NoticeCard::Link::Left);
    else if (action == RightLinkAction)
        openLink(it->second, NoticeCard::Link::Right);
}

NoticeDesk::~NoticeDesk() = default;

void NoticeDesk::closeNoticeCard() {
    // Only the sign-in card goes. The pushed card stays.
    m_noticeView->hide();
    if (m_notifications)
        m_notifications->close(SignInNoticeKey);
}

void NoticeDesk::raiseCards() {
    // Only visible cards are raised, so a hidden card does not reappear.
    for (NoticeCardView* view : {m_noticeView.get(), m_pushedView.get()})
        if (view->isVisible())
            view->raise();
}

void NoticeDesk::showSignInNotice() {
    const NoticePageValues& page = m_parts.signIn.noticePage();
    NoticeAd ad{page.buttonKind, page.content, page.title, page.moreUrl, page.adUrl, page.id};
    // The fallback is used only when the page gives neither content nor title, and no card shows
    // when the first answer is empty too. For example, a 100-character text becomes 3 spaces, 74
    // characters and "...", which is 80 in all.
    if (ad.content.isEmpty() && ad.title.isEmpty()) {
        const auto& [title, text] = m_firstStageNotice;
        if (title.isEmpty() && text.isEmpty())
            return;
        ad.title = title;
        // Its first 74 characters, framed as the sign-in frames them.
        ad.content = QStringLiteral("   ") + text.left(74) + QStringLiteral("...");
    }
    // Text widths are measured with the sign-in view, so the layout fits that view.
    const NoticeCardContent card = NoticeCard::fromAd(ad, NoticeCard::SignInHeading,
                                                      [this](const QString& t) { return m_noticeView->textWidth(t); });
    // The addresses are emitted before the card shows, whether it goes to the view or to a
    // notification.
    Q_EMIT noticeAddresses(card.moreUrl, card.adUrl);
    showCard(*m_noticeView, SignInNoticeKey, card);
}

void NoticeDesk::openPushedNotice(const QString& id, const QString& kind) {
    // The previous pushed card is hidden before the new page loads, including when the address is
    // refused.
    m_pushedView->hide();
    // Built from id, kind, login server and the current time. An empty result means the address is
    // refused.
    const QUrl page = NoticeCard::pushedNoticeAddress(id, kind, m_parts.loginServer, QDateTime::currentDateTime());
    if (page.isEmpty()) {
        qCInfo(lcAlerts) << "pushed notice refused: not an http or https address";
        return;
    }
    // Kind "0", even with spaces around it, leaves the ad's id empty.
    m_pushedNoticeId = kind.trimmed() == QLatin1String("0") ? QString() : id;
    // One browser is made and reused until dropped, so the documentComplete connection is made
    // once per browser.
    if (!m_pushedNoticeBrowser) {
        m_pushedNoticeBrowser = std::make_unique<WebEngineBrowser>(nullptr);
        connect(m_pushedNoticeBrowser.get(), &Browser::documentComplete, this, [this](const QUrl& url, bool isTop) {
            // Only the top frame's completion starts the reading; frames inside the page are
            // ignored.
            if (isTop)
                readPushedNotice(url);
        });
    }
    m_pushedNoticeBrowser->navigate(page);
}

void NoticeDesk::readPushedNotice(const QUrl& pageUrl) {
    Page& page = m_pushedNoticeBrowser->page();
    // The guard lets every asynchronous callback stop if the desk was destroyed in between.
    QPointer<NoticeDesk> self(this);
    auto width = [this](const QString& t) { return m_pushedView->textWidth(t); };
    // A page not from the notice server is read as a news page: the title element, then the
    // content element, nested because each read answers later.
    if (!NoticeCard::fromNoticeServer(pageUrl, m_parts.loginServer)) {
        page.readElementProperty(QStringLiteral("NewsTitle"), QStringLiteral("innerHTML"),
                                 [self, pageUrl, width](const QString& title) {
                                     // Stops if the desk is gone or its browser was dropped
                                     // meanwhile.
                                     if (!self || !self->m_pushedNoticeBrowser)
                                         return;
                                     self->m_pushedNoticeBrowser->page().readElementProperty(
                                         QStringLiteral("NewsContent"), QStringLiteral("innerHTML"),
                                         [self, pageUrl, title, width](const QString& content) {
                                             if (!self)
                                                 return;
                                             self->showCard(*self->m_pushedView, PushedNoticeKey,
                                                            NoticeCard::fromNewsPage(title, content, pageUrl, width));
                                             // The card is shown first, then the browser is
                                             // dropped.
                                             self->dropPushedNoticeBrowser();
                                         });
                                 });
        return;
    }
    // The notice server's page: its "ad" object, one value after the other.
    static const QStringList names = {QStringLiteral("anniu_leixing"), QStringLiteral("content"),
                                      QStringLiteral("ad_title"), QStringLiteral("more_url"), QStringLiteral("ad_url")};
    // The values and the reading function are shared by the callbacks. The function holds itself,
    // so the chain clears it wherever it ends.
    auto values = std::make_shared<QStringList>();
    auto readNext = std::make_shared<std::function<void()>>();
    *readNext = [self, values, readNext, width] {
        if (!self || !self->m_pushedNoticeBrowser) {
            *readNext = nullptr;
            return;
        }
        // All five values read. Their order in names matches the NoticeAd fields they fill.
        if (values->size() == names.size()) {
            const NoticeAd ad{values->at(0), values->at(1), values->at(2),
                              values->at(3), values->at(4), self->m_pushedNoticeId};
            self->showCard(*self->m_pushedView, PushedNoticeKey,
                           NoticeCard::fromAd(ad, NoticeCard::PushedHeading, width));
            self->dropPushedNoticeBrowser();
            *readNext = nullptr; // ends the cycle of the shared function
            return;
        }
        // The next name's index is the count already read. For example, with 2 values read it
        // reads "ad_title".
        self->m_pushedNoticeBrowser->page().readProperty(QStringLiteral("ad"), names.at(values->size()),
                                                         [values, readNext](const QString& value) {
                                                             values->append(value);
                                                             // Once the function was cleared, a late value is
                                                             // stored and the chain goes no further.
                                                             if (*readNext)
                                                                 (*readNext)();
                                                         });
    };
    (*readNext)();
}

void NoticeDesk::dropPushedNoticeBrowser() {
    // The notice is on its card: the hidden page and its renderer go. Not from
    // inside the page's own callback, and not while a newer notice loads.
    QTimer::singleShot(0, this, [this] {
        // A busy browser is loading a newer notice and is kept, because that notice's reading
        // drops it later.
        if (m_pushedNoticeBrowser && !m_pushedNoticeBrowser->isBusy()) {
            m_pushedNoticeBrowser.reset();
            // The engine lets go of the page's objects in the moments after; then
            // the memory they held goes back to the system.
            QTimer::singleShot(1000, this, [] { trimWorkingSet(); });
        }
    });
}

void NoticeDesk::openLink(const NoticeCardContent& card, NoticeCard::Link link) {
    // News-page cards: the left link brings the console window to the front and asks it for more
    // news, and any other link opens the page's address.
    if (card.newsPage) {
        // A news page: more news in the console, or the page itself.
        if (link == NoticeCard::Link::Left) {
            m_parts.window.bringToFront();
            Q_EMIT consoleScript(QStringLiteral("Top_MoreNews()"));
        } else {
            m_parts.desktop.openUrl(card.pageAddress);
        }
        return;
    }
    // Other cards: what the link does depends on the link, the card and the account values from
    // setAccount.
    const NoticeLinkAction action = NoticeCard::linkAction(link, card, m_account);
    if (action.kind == NoticeLinkAction::Kind::Refuse) {
        // A refused link shows the action's text as a timed message, and nothing opens.
        m_parts.messages.showTimedMessage(action.text, QStringLiteral("提示"), MessagePresenter::Icon::Exclamation, 0);
        return;
    }
    // An allowed action with empty text opens nothing.
    if (!action.text.isEmpty())
        m_parts.desktop.openUrl(action.text);
}

} // namespace movari
