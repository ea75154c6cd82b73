// The alerts and notices wired into the client: the outlets of the alert
// policy, the conversation panel and the tip window, and the notice cards
// (the service's notice after sign-in and the notices the console pushes).
#include "app/ClientApp.h"

#include "app/ConsoleStage.h"
#include "platform/WorkingSet.h"

#include "alerts/AlertsLog.h"
#include "alerts/view/ConversationPanelView.h"
#include "alerts/view/NoticeCardView.h"
#include "alerts/view/TipWindowView.h"
#include "console/ConsoleClientObject.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace movari {

// Builds the callbacks the alert center uses to reach the window, tray, tip window, conversation
// panel and console. Every lambda captures this, so the returned Outlets must not outlive the
// ClientApp.
AlertCenter::Outlets ClientApp::alertOutlets() {
    AlertCenter::Outlets o;
    o.windowState = [this] {
        PopUpWindowState state;
        state.foreground = m_windowRules.isForeground();
        state.maximised = m_window.isMaximized();
        state.minimised = m_window.isMinimized();
        state.hidden = !m_window.isVisible();
        // This is only true while the window is hidden; a visible window reports false even if the
        // mark is set.
        state.maximisedBeforeHidden = state.hidden && m_windowRules.maximisedMark();
        return state;
    };
    // ShowMaximised maximises and then raises the window; Nothing leaves it as it is.
    o.popUpWindow = [this](PopUpAction action) {
        switch (action) {
        case PopUpAction::ShowMaximised:
            m_window.showMaximized();
            m_window.raise();
            break;
        case PopUpAction::BringToFront:
            m_window.bringToFront();
            break;
        case PopUpAction::Nothing:
            break;
        }
    };
    o.shakeWindow = [this] {
        // A window at or above the top edge is shaken back down to it.
        const bool atTopEdge = !m_window.isMaximized() && m_window.frameGeometry().top() <= 0;
        m_windowRules.shake(atTopEdge);
    };
    // Lets queued events, such as pending repaints, run before the alert code goes on.
    o.processPendingEvents = [] { QCoreApplication::processEvents(); };
    o.slideInIfEdgeHidden = [this] {
        // A maximised window is not docked at an edge, so it is not slid in.
        if (!m_window.isMaximized())
            m_windowRules.edgeDock().slideIn();
    };
    o.confirmInConsole = [this](const QString& text, const QString& script) { showConsoleConfirmation(text, script); };
    // A confirmation with an empty callback, used as a plain message.
    o.showMessage = [this](const QString& text) { m_messages.confirm(text, {}); };
    o.showTimedWarning = [this](const QString& title, const QString& text, int ms) {
        m_messages.showTimedMessage(text, title, MessagePresenter::Icon::Exclamation, ms);
    };
    o.runScript = [this](const QString& script) { runInConsole(script); };
    o.consoleReady = [this] { return m_signIn.isConsoleReady(); };
    // Only the Failed state counts as down; any other network state counts as up.
    o.networkDown = [this] { return m_shared.network == NetworkState::Failed; };
    o.quitting = [this] { return m_shared.quitting; };
    o.alertMode = [this] { return m_trayMenuState.alertMode(); };
    o.checkAlertMode = [this](int mode) { m_trayMenuState.setAlertMode(mode); };
    o.soundOn = [this] { return m_trayMenuState.sound(); };
    o.checkSound = [this](bool on) { m_trayMenuState.setSound(on); };
    o.visitorReminderOn = [this] { return m_settings.menu().visitorAlert; };
    o.showFlashFrame = [this](AlertFlashKind kind, bool firstPhase) {
        // Call and WeChat keep their tray kind; every other alert kind flashes as Message.
        const FlashKind trayKind = kind == AlertFlashKind::Call     ? FlashKind::Call
                                   : kind == AlertFlashKind::WeChat ? FlashKind::WeChat
                                                                    : FlashKind::Message;
        m_trayModel.showFlash(trayKind, firstPhase);
    };
    o.flashTaskbarButton = [this] {
        // The taskbar alert lasts 500 ms and is skipped once the client is quitting.
        if (!m_shared.quitting)
            QApplication::alert(&m_window, 500);
    };
    o.showPresenceIcon = [this] {
        // While a balloon is up, the tray icon is left alone.
        if (!m_trayModel.balloonUp())
            m_trayModel.showPresence();
    };
    o.showBalloon = [this](const QString& title, const QString& text, int ms) {
        TrayBalloon balloon;
        balloon.title = title;
        balloon.text = text;
        balloon.icon = BalloonIcon::Information;
        balloon.timeoutMs = ms;
        m_trayModel.showBalloon(balloon);
    };
    // Despite its name, this outlet stops the window rules' alert flashing.
    o.resetConsoleOffset = [this] { m_windowRules.stopAlertFlashing(); };
    o.tipReminderUp = [this] { return m_tip.reminderUp(); };
    o.tipReminderSixSecondsUp = [this] { return m_tip.reminderBlinking(); };
    o.showTipCount = [this](int count) { m_tip.setCount(count); };
    o.openTip = [this](int style, TipPicture picture, const QString& text) {
        // Style 2 opens the reminder with the current tip count and the console's NaMeNI, or an
        // empty name before the console exists. Any other style opens the event face with the
        // picture and text.
        if (style == 2)
            m_tip.openReminder(m_alerts.tipCount(), m_console ? m_console->client().NaMeNI() : QString());
        else
            m_tip.openEvent(picture, text);
    };
    o.closeTip = [this] { m_tip.close(); };
    o.openNotice = [this](const QString& id, const QString& kind) { openPushedNotice(id, kind); };
    // The sign-in notice card and the tip close together.
    o.closeNoticeAndTip = [this] {
        m_noticeView->hide();
        m_tip.close();
    };
    o.conversationRow = [this](const ConversationNotice& notice) { m_panel.addOrUpdate(notice); };
    // Rows are removed by name alone; the second argument is ignored.
    o.removeConversationRow = [this](const QString& name, const QString&) { m_panel.removeByName(name); };
    o.panelTextChanged = [this](const QString& text) {
        // Before the console stage exists, the panel text is dropped.
        if (m_console)
            m_console->client().setLiaotianNeirong(text);
    };
    return o;
}

// The conversation panel's callbacks: console scripts, the flash and tip window, its own view, and
// screen geometry for placing it.
ConversationPanel::Outlets ClientApp::panelOutlets() {
    ConversationPanel::Outlets o;
    o.runScript = [this](const QString& script) { runInConsole(script); };
    o.stopFlash = [this] { stopFlashShowingPresence(); };
    o.showMainWindow = [this] { m_window.bringToFront(); };
    o.stopTipBlink = [this] { m_tip.stopHoverWatch(); };
    o.hideTipFaces = [this] {
        // The WeChat face stays up; every other face is hidden.
        if (m_tip.face() != TipWindow::Face::WeChat)
            m_tipView->hide();
    };
    o.showTipReminder = [this] {
        // The reminder is reshown only if the tip is open, shows the reminder face and is on
        // screen.
        if (m_tip.isOpen() && m_tip.face() == TipWindow::Face::Reminder && m_tip.onScreen())
            m_tipView->showAt(m_tip.place());
    };
    o.closeTip = [this] { m_tip.close(); };
    o.show = [this](const QRect& place) { m_panelView->showAt(place); };
    o.hide = [this] { m_panelView->hide(); };
    o.changed = [this] { m_panelView->update(); };
    o.pointer = [] { return QCursor::pos(); };
    o.screenArea = [](const QPoint& at) {
        // screenAt gives null for a point off every screen, so the primary screen is used. If
        // there is none, a 1024x768 rectangle is the last resort.
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The available geometry leaves out areas the desktop reserves, such as a taskbar.
        return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    };
    return o;
}

// The tip window's callbacks: its view, opacity, pointer and screen, plus the console, flash,
// panel and alert count it clears.
TipWindow::Outlets ClientApp::tipOutlets() {
    TipWindow::Outlets o;
    o.show = [this](const QRect& place) { m_tipView->showAt(place); };
    o.hide = [this] { m_tipView->hide(); };
    // Alpha runs from 0 to 255; for example, 128 gives an opacity of about 0.502.
    o.setAlpha = [this](int alpha) { m_tipView->setWindowOpacity(alpha / 255.0); };
    o.changed = [this] { m_tipView->update(); };
    o.pointer = [] { return QCursor::pos(); };
    // The screen holding the pointer (the agent's working screen), its full area.
    o.screen = [](const QPoint& at) {
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The full geometry, unlike the panel's available area.
        return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    };
    o.runScript = [this](const QString& script) { runInConsole(script); };
    o.popUpConsole = [this] { m_alerts.popUp(); };
    o.stopFlash = [this] { stopFlashShowingPresence(); };
    o.clearPanel = [this] { m_panel.clear(); };
    o.resetAlertCount = [this] { m_alerts.resetTipCount(); };
    return o;
}

// Before the console stage exists, the script is silently not run.
void ClientApp::runInConsole(const QString& script) {
    if (m_console)
        m_console->console().runScript(script);
}

void ClientApp::stopFlashShowingPresence() {
    m_alerts.stopFlash();
    // The presence icon comes back only while the network has not failed and no balloon is
    // showing.
    if (m_shared.network != NetworkState::Failed && !m_trayModel.balloonUp())
        m_trayModel.showPresence();
}

// Wires the sign-in notice to its card and the link clicks of both notice cards.
void ClientApp::connectNotices() {
    // The first stage's answer carries a notice title and text: the card shows
    // them when the notice page has none of its own.
    connect(&m_signIn, &SignIn::noticeReceived, this, [this](const QString& title, const QString& text) {
        // Kept for later; each new answer overwrites it.
        m_firstStageNotice = {title, text};
    });
    // The service's notice, once per sign-in, as soon as the notice page was read.
    connect(&m_signIn, &SignIn::noticePageRead, this, [this] {
        const NoticePageValues& page = m_signIn.noticePage();
        NoticeAd ad{page.buttonKind, page.content, page.title, page.moreUrl, page.adUrl, page.id};
        // The page's own content or title wins. Only when both are empty does the stored
        // first-stage notice stand in, and with that empty too no card is shown.
        if (ad.content.isEmpty() && ad.title.isEmpty()) {
            const auto& [title, text] = m_firstStageNotice;
            if (title.isEmpty() && text.isEmpty())
                return;
            ad.title = title;
            // Its first 74 characters, framed as the sign-in frames them.
            ad.content = QStringLiteral("   ") + text.left(74) + QStringLiteral("...");
        }
        // The card is laid out with text widths measured by the notice view.
        const NoticeCardContent card = NoticeCard::fromAd(
            ad, NoticeCard::SignInHeading, [this](const QString& t) { return m_noticeView->textWidth(t); });
        // The console's client object keeps the card's links, but only once the console stage
        // exists.
        if (m_console) {
            m_console->client().setMoreUrl(card.moreUrl);
            m_console->client().setAdUrl(card.adUrl);
        }
        m_noticeView->showCard(card, QCursor::pos());
    });
    // Each view passes itself, so the handler reads the content of the card that was clicked.
    m_noticeView->setLinkHandler([this](NoticeCard::Link link) { openNoticeLink(*m_noticeView, link); });
    m_pushedView->setLinkHandler([this](NoticeCard::Link link) { openNoticeLink(*m_pushedView, link); });
}

// Loads a pushed notice in a hidden browser; readPushedNotice turns the loaded page into a card.
void ClientApp::openPushedNotice(const QString& id, const QString& kind) {
    m_pushedView->hide();
    const QUrl page = NoticeCard::pushedNoticeAddress(id, kind, m_config.loginServer, QDateTime::currentDateTime());
    // An empty address means the notice was refused, and nothing is loaded.
    if (page.isEmpty()) {
        qCInfo(lcAlerts) << "pushed notice refused: not an http or https address";
        return;
    }
    // A kind of "0", after trimming, clears the id. Any other kind keeps it for the server
    // notice's card.
    m_pushedNoticeId = kind.trimmed() == QLatin1String("0") ? QString() : id;
    // The browser is created once and reused, so the signal is connected only once.
    if (!m_pushedNoticeBrowser) {
        m_pushedNoticeBrowser = std::make_unique<WebEngineBrowser>(nullptr);
        connect(m_pushedNoticeBrowser.get(), &Browser::documentComplete, this, [this](const QUrl& url, bool isTop) {
            // Only the top-level document triggers reading; completed subframes are ignored.
            if (isTop)
                readPushedNotice(url);
        });
    }
    m_pushedNoticeBrowser->navigate(page);
}

// Reads the loaded notice page asynchronously and shows it on the pushed card, then lets the
// hidden browser go.
void ClientApp::readPushedNotice(const QUrl& pageUrl) {
    Page& page = m_pushedNoticeBrowser->page();
    // The callbacks can arrive after the ClientApp has been destroyed; the guarded pointer lets
    // them stop.
    QPointer<ClientApp> self(this);
    auto width = [this](const QString& t) { return m_pushedView->textWidth(t); };
    // Other pages are news pages: the title and then the content are read as inner HTML, one after
    // the other, because each read answers later.
    if (!NoticeCard::fromNoticeServer(pageUrl, m_config.loginServer)) {
        page.readElementProperty(
            QStringLiteral("NewsTitle"), QStringLiteral("innerHTML"), [self, pageUrl, width](const QString& title) {
                // The browser may have been dropped between the two reads.
                if (!self || !self->m_pushedNoticeBrowser)
                    return;
                self->m_pushedNoticeBrowser->page().readElementProperty(
                    QStringLiteral("NewsContent"), QStringLiteral("innerHTML"),
                    [self, pageUrl, title, width](const QString& content) {
                        if (!self)
                            return;
                        self->m_pushedView->showCard(NoticeCard::fromNewsPage(title, content, pageUrl, width),
                                                     QCursor::pos());
                        self->dropPushedNoticeBrowser();
                    });
            });
        return;
    }
    // The notice server's page: its "ad" object, one value after the other.
    static const QStringList names = {QStringLiteral("anniu_leixing"), QStringLiteral("content"),
                                      QStringLiteral("ad_title"), QStringLiteral("more_url"), QStringLiteral("ad_url")};
    // values collects the answers. readNext captures itself through the shared pointer, a cycle
    // that is broken by setting it to null.
    auto values = std::make_shared<QStringList>();
    auto readNext = std::make_shared<std::function<void()>>();
    *readNext = [self, values, readNext, width] {
        // If the client or the browser is gone, the cycle ends without a card.
        if (!self || !self->m_pushedNoticeBrowser) {
            *readNext = nullptr;
            return;
        }
        // The five values arrive in the order of names: button kind, content, title, more address
        // and ad address, plus the stored id.
        if (values->size() == names.size()) {
            const NoticeAd ad{values->at(0), values->at(1), values->at(2),
                              values->at(3), values->at(4), self->m_pushedNoticeId};
            self->m_pushedView->showCard(NoticeCard::fromAd(ad, NoticeCard::PushedHeading, width), QCursor::pos());
            self->dropPushedNoticeBrowser();
            *readNext = nullptr; // ends the cycle of the shared function
            return;
        }
        // The next name is the one at the count read so far; for example, after two values it is
        // "ad_title".
        self->m_pushedNoticeBrowser->page().readProperty(QStringLiteral("ad"), names.at(values->size()),
                                                         [values, readNext](const QString& value) {
                                                             values->append(value);
                                                             // A late answer after the cycle has ended finds the
                                                             // function empty and does nothing.
                                                             if (*readNext)
                                                                 (*readNext)();
                                                         });
    };
    (*readNext)();
}

// Frees the pushed-notice browser on a later turn of the event loop.
void ClientApp::dropPushedNoticeBrowser() {
    // The notice is on its card: the hidden page and its renderer go. Not from
    // inside the page's own callback, and not while a newer notice loads.
    QTimer::singleShot(0, this, [this] {
        // A browser that is busy loading a newer notice is kept.
        if (m_pushedNoticeBrowser && !m_pushedNoticeBrowser->isBusy()) {
            m_pushedNoticeBrowser.reset();
            // The engine lets go of the page's objects in the moments after; then
            // the memory they held goes back to the system.
            QTimer::singleShot(1000, this, [] { trimWorkingSet(); });
        }
    });
}

// Acts on a link click in either notice card.
void ClientApp::openNoticeLink(NoticeCardView& view, NoticeCard::Link link) {
    if (view.content().newsPage) {
        // A news page: more news in the console, or the page itself.
        if (link == NoticeCard::Link::Left) {
            m_window.bringToFront();
            if (m_console)
                m_console->console().runScript(QStringLiteral("Top_MoreNews()"));
        } else if (m_console) {
            m_console->desktop().openUrl(view.content().pageAddress);
        }
        return;
    }
    // With no console, the account fields stay empty.
    NoticeAccount account;
    if (m_console) {
        account.accountId = m_console->client().anniu_iid();
        account.agentNumber = m_console->client().anniu_ghao();
        account.linkBase = m_console->client().anniu_lxdenglu();
    }
    // linkAction decides. A refusal shows its text as a warning with no timeout. Otherwise the
    // text is an address, opened only when it is non-empty and the console exists.
    const NoticeLinkAction action = NoticeCard::linkAction(link, view.content(), account);
    if (action.kind == NoticeLinkAction::Kind::Refuse) {
        m_messages.showTimedMessage(action.text, QStringLiteral("提示"), MessagePresenter::Icon::Exclamation, 0);
        return;
    }
    if (m_console && !action.text.isEmpty())
        m_console->desktop().openUrl(action.text);
}

QWidget* ClientApp::tipWidget() const {
    // A raw pointer; the unique_ptr keeps ownership.
    return m_tipView.get();
}

QWidget* ClientApp::conversationPanelWidget() const {
    // A raw pointer; the unique_ptr keeps ownership.
    return m_panelView.get();
}

} // namespace movari
