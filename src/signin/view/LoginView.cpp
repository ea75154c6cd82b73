/*
 * Builds the login window as child widgets placed in twips and scaled by the screen dpi, and
 * paints the banner and brand mark behind them. Every edit, tick and presence choice is written
 * straight into the shared LoginFormModel, and choices the view does not carry out itself are
 * passed on as signals. Once bindSignIn has run, SignIn's signals disable, hide and restore the
 * controls through a press. One event filter, installed on the links, captions, boxes and the
 * top-level window, handles link clicks, caption clicks, Enter, the Caps Lock warning and the
 * close box.
 */
#include "signin/view/LoginView.h"

#include "core/DisplayScale.h"
#include "keyboard/KeyboardWindow.h"
#include "signin/SignIn.h"
#include "signin/view/LoginChrome.h"
#include "signin/view/LoginIcons.h"
#include "signin/view/SignInAnimation.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace movari {

namespace {

// Grey is the colour of placeholder text, and of box text when setGrey is asked for grey.
const QColor Grey(192, 192, 192);
const QColor Brand(0x2f, 0x74, 0xb8);
// The account and password boxes: white, a light blue border, rounded corners.
const BoxLook BoxBorder{Qt::white, QColor(0xa9, 0xbf, 0xd8), 3};

// Counts as the placeholder when the text is empty, equals the model's placeholder, or holds the
// character "请" anywhere; showPlaceholders clears such text so that the grey placeholder appears
// instead.
bool textIsAccountPlaceholder(const QString& text) {
    return text.isEmpty() || text == LoginFormModel::AccountPlaceholder || text.contains(QStringLiteral("请"));
}

} // namespace

// The size is fixed from twips at the given dpi. Links open through the m_openLink callable rather
// than through a direct call, so replacing that member changes where a link click goes.
LoginView::LoginView(LoginFormModel& form, double dpi, QWidget* parent) : QWidget(parent), m_form(form), m_dpi(dpi) {
    setObjectName(QStringLiteral("loginView"));
    setFixedSize(px(WidthTwips), px(HeightTwips));
    m_openLink = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

    m_animation = new SignInAnimation(this);
    m_animation->setGeometry(twips(456, 1248, 3684, 1032));

    // The panel gets an invalid border colour, so it is a white rounded box with no outline.
    m_panel = new Boxed<QWidget>(BoxLook{Qt::white, QColor(), 4}, this);
    m_panel->setObjectName(QStringLiteral("loginPanel"));
    m_panel->setGeometry(twips(450, 1250, WidthTwips - 900, 1520));

    // The account and password boxes: their painted frames show through.
    QPalette palette;
    // A transparent Base lets each box's painted frame show through behind its text, and the grey
    // PlaceholderText is what the empty boxes display.
    palette.setColor(QPalette::PlaceholderText, Grey);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::transparent);

    // The account frame is a separate painted widget under the combo box, because the combo itself
    // is drawn without a frame; the stacking calls at the end of the constructor keep it directly
    // beneath the combo.
    m_frame = new Boxed<QWidget>(BoxBorder, this);
    m_frame->setObjectName(QStringLiteral("accountFrame"));
    m_frame->setGeometry(twips(1400, 1325, 2800, 410));
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("accountBox"));
    m_account->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list of saved accounts.
    m_account->setInsertPolicy(QComboBox::NoInsert);
    m_account->setFrame(false);
    auto* bareCombo = new BareComboStyle;
    // setStyle does not take ownership of the style, so parenting it to the combo box deletes the
    // style together with the box.
    bareCombo->setParent(m_account);
    m_account->setStyle(bareCombo);
    QPalette accountPalette = palette;
    // A white Button colour paints the arrow area to match the white box.
    accountPalette.setColor(QPalette::Button, Qt::white);
    m_account->setPalette(accountPalette);
    m_account->lineEdit()->setPalette(accountPalette);
    m_account->lineEdit()->setPlaceholderText(LoginFormModel::AccountPlaceholder);
    m_account->setToolTip(QStringLiteral("ID号/手机号/邮箱"));
    m_account->setGeometry(twips(1440, 1365, 2720, 330));
    m_account->lineEdit()->installEventFilter(this);
    m_account->installEventFilter(this); // keys reach the combo box first: it is its line's focus proxy
    connect(m_account->lineEdit(), &QLineEdit::textEdited, this, &LoginView::onAccountEdited);
    // activated fires only for a pick from the list, not for typing. The index goes into the model
    // before accountPicked, so listeners already see it stored.
    connect(m_account, &QComboBox::activated, this, [this](int index) {
        m_form.selected = index;
        Q_EMIT accountPicked(index);
    });

    m_password = new Boxed<QLineEdit>(BoxBorder, this);
    m_password->setObjectName(QStringLiteral("passwordBox"));
    m_password->setFrame(false);
    m_password->setPalette(palette);
    m_password->setPlaceholderText(LoginFormModel::PasswordPlaceholder);
    m_password->setEchoMode(QLineEdit::Password);
    auto* asterisks = new AsteriskPasswordStyle;
    asterisks->setParent(m_password);
    m_password->setStyle(asterisks);
    // The 3-pixel left margin keeps the asterisks clear of the painted rounded border.
    m_password->setTextMargins(3, 0, 0, 0);
    m_password->setGeometry(twips(1440, 1920, 2320, 360));
    m_password->installEventFilter(this);
    connect(m_password, &QLineEdit::textEdited, this, &LoginView::onPasswordEdited);

    m_keyboardButton = new QToolButton(this);
    m_keyboardButton->setObjectName(QStringLiteral("keyboardButton"));
    m_keyboardButton->setAutoRaise(true);
    m_keyboardButton->setToolTip(QStringLiteral("软键盘"));
    m_keyboardButton->setGeometry(twips(3795, 1920, 360, 360));
    m_keyboardButton->setIcon(LoginIcons::keyboardIcon(px(300)));
    m_keyboardButton->setIconSize(QSize(px(300), px(300)));
    // With NoFocus, a click on the keyboard button leaves the focus in the password box, which the
    // on-screen keyboard types into.
    m_keyboardButton->setFocusPolicy(Qt::NoFocus);
    connect(m_keyboardButton, &QToolButton::clicked, this, &LoginView::toggleKeyboard);

    // Each link stores its path in a property; a click on it opens m_webSite followed by that
    // path.
    m_register = makeLink(QStringLiteral("registerLink"), QStringLiteral("注册账号"), QStringLiteral("免费注册"),
                          QStringLiteral("/login/zhuce.html"), 4280, 1380);
    m_recover = makeLink(QStringLiteral("recoverPasswordLink"), QStringLiteral("找回密码"), QStringLiteral("找回密码"),
                         QStringLiteral("/login/findpwd.html"), 4275, 1920);

    m_remember = makeCheck(QStringLiteral("rememberPasswordBox"), QStringLiteral("rememberPasswordCaption"),
                           QStringLiteral("记住密码"), 1425, 2415);
    m_autoLogin = makeCheck(QStringLiteral("autoLoginBox"), QStringLiteral("autoLoginCaption"),
                            QStringLiteral("自动登录"), 2610, 2400);
    m_autoStart = makeCheck(QStringLiteral("autoStartBox"), QStringLiteral("autoStartCaption"),
                            QStringLiteral("开机启动"), 3840, 2430);
    connect(m_remember, &QCheckBox::clicked, this, &LoginView::onRememberToggled);
    connect(m_autoLogin, &QCheckBox::clicked, this, &LoginView::onAutoLoginToggled);
    // clicked comes only from the user or from click(), and setChecked in the slot only repeats
    // the state already shown before the model and listeners are told.
    connect(m_autoStart, &QCheckBox::clicked, this, &LoginView::setAutoStartChecked);

    m_presenceMenu = new QMenu(this);
    m_presenceMenu->setObjectName(QStringLiteral("presenceMenu"));
    // Each presence gets a checkable menu action and a picture button, and every picture sits on
    // the same spot. Only the picture whose object name is "presence" plus the current ynoline is
    // visible, which is how setPresence and resetLoginUI find it. Online (choice 1) starts checked
    // and shown.
    const struct {
        const char* name;
        QString caption;
        QString ynoline;
        int choice;
    } presences[] = {{"presenceOnline", QStringLiteral("在线"), QStringLiteral("1"), 1},
                     {"presenceAway", QStringLiteral("离开"), QStringLiteral("2"), 2},
                     {"presenceInvisible", QStringLiteral("隐身"), QStringLiteral("0"), 3}};
    auto* group = new QActionGroup(m_presenceMenu);
    for (const auto& p : presences) {
        QAction* action = m_presenceMenu->addAction(LoginIcons::presenceIcon(16, p.ynoline), p.caption);
        action->setObjectName(QString::fromLatin1(p.name));
        action->setCheckable(true);
        action->setChecked(p.choice == 1);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, ynoline = p.ynoline, choice = p.choice] { setPresence(ynoline, choice); });
        auto* picture = new QToolButton(this);
        picture->setObjectName(QStringLiteral("presence") + p.ynoline);
        picture->setAutoRaise(true);
        picture->setToolTip(QStringLiteral("修改登录状态"));
        picture->setIcon(LoginIcons::presenceIcon(px(300), p.ynoline));
        picture->setIconSize(QSize(px(240), px(240)));
        picture->setGeometry(twips(660, 2400, 330, 330));
        picture->setFocusPolicy(Qt::NoFocus);
        picture->setVisible(p.choice == 1);
        connect(picture, &QToolButton::clicked, this,
                [this, picture] { m_presenceMenu->popup(picture->mapToGlobal(QPoint(0, picture->height()))); });
        m_presence << picture;
    }

    m_loginButton = new SignInButton(QStringLiteral("登  录"), this);
    m_loginButton->setObjectName(QStringLiteral("signInButton"));
    // As the default button, it is what Enter presses in the window; pressStarted removes the
    // default and resetLoginUI gives it back.
    m_loginButton->setDefault(true);
    m_loginButton->setAutoDefault(true);
    m_loginButton->setGeometry(twips(1385, 2820, 2789, 480));
    QFont buttonFont = m_loginButton->font();
    buttonFont.setPointSize(11);
    m_loginButton->setFont(buttonFont);
    // Before bindSignIn the click does nothing, because m_signIn is still null.
    connect(m_loginButton, &QPushButton::clicked, this, [this] {
        if (m_signIn)
            m_signIn->press();
    });
    // The view takes the focus while the boxes are disabled during a sign-in, so that Esc reaches it.
    setFocusPolicy(Qt::ClickFocus);

    m_settings = new QToolButton(this);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_settings->setAutoRaise(true);
    m_settings->setToolTip(QStringLiteral("设置"));
    m_settings->setIcon(LoginIcons::gearIcon(px(270)));
    m_settings->setIconSize(QSize(px(270), px(270)));
    m_settings->setGeometry(twips(70, 3140, 330, 330));
    m_settings->setFocusPolicy(Qt::NoFocus);
    auto* settingsMenu = new QMenu(this);
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    const struct {
        const char* name;
        QString caption;
        SettingsCommand command;
    } settingsEntries[] = {
        {"restoreDefaultsAction", QStringLiteral("配置初始化"), SettingsCommand::RestoreDefaults},
        {"clearAllRecordsAction", QStringLiteral("清空所有记录"), SettingsCommand::ClearAllRecords},
        {"onlineUpgradeAction", QStringLiteral("在线升级"), SettingsCommand::OnlineUpgrade},
        {"clearCacheAction", QStringLiteral("清理缓存"), SettingsCommand::ClearCache},
    };
    // The view carries out none of these commands itself; each one is only passed on through
    // settingsCommand.
    for (const auto& entry : settingsEntries) {
        QAction* action = settingsMenu->addAction(entry.caption);
        action->setObjectName(QString::fromLatin1(entry.name));
        connect(action, &QAction::triggered, this,
                [this, command = entry.command] { Q_EMIT settingsCommand(command); });
    }
    connect(m_settings, &QToolButton::clicked, this,
            [this, settingsMenu] { settingsMenu->popup(m_settings->mapToGlobal(QPoint(0, 0))); });

    auto* modeMenu = new QMenu(this);
    modeMenu->setObjectName(QStringLiteral("modeMenu"));
    // The mode menu only emits modeChosen with 1 or 2. Which icon shows is set later through
    // showModeIcon.
    connect(modeMenu->addAction(QStringLiteral("简洁模式")), &QAction::triggered, this,
            [this] { Q_EMIT modeChosen(1); });
    connect(modeMenu->addAction(QStringLiteral("工作台模式")), &QAction::triggered, this,
            [this] { Q_EMIT modeChosen(2); });
    auto makeMode = [this, modeMenu](const QString& name, const QString& tip, int mode) {
        auto* icon = new QToolButton(this);
        icon->setObjectName(name);
        icon->setAutoRaise(true);
        icon->setToolTip(tip);
        icon->setIcon(LoginIcons::modeIcon(px(300), mode));
        icon->setIconSize(QSize(px(300), px(300)));
        // Both mode icons share one spot, and the workbench icon starts hidden, so exactly one of
        // them shows.
        icon->setGeometry(twips(4580, 2980, 360, 360));
        icon->setFocusPolicy(Qt::NoFocus);
        connect(icon, &QToolButton::clicked, this,
                [icon, modeMenu] { modeMenu->popup(icon->mapToGlobal(QPoint(0, icon->height()))); });
        return icon;
    };
    m_modeConcise = makeMode(QStringLiteral("modeConcise"), QStringLiteral("简洁模式"), 1);
    m_modeWorkbench = makeMode(QStringLiteral("modeWorkbench"), QStringLiteral("工作台模式"), 2);
    m_modeWorkbench->hide();

    m_capsWarning = new Boxed<QLabel>(BoxLook{QColor(0xff, 0xf7, 0xd6), QColor(0xe6, 0xc3, 0x5c), 2},
                                      QStringLiteral("大写锁定已打开"), this);
    m_capsWarning->setObjectName(QStringLiteral("capsLockWarning"));
    setTextColour(m_capsWarning, QColor(0x8a, 0x5a, 0x00));
    QFont warningFont = m_capsWarning->font();
    warningFont.setPointSize(8);
    m_capsWarning->setFont(warningFont);
    m_capsWarning->setAlignment(Qt::AlignCenter);
    m_capsWarning->setGeometry(twips(1440, 2228, 1500, 250));
    m_capsWarning->hide();

    m_idLabel = new QLabel(this);
    m_idLabel->setObjectName(QStringLiteral("accountIdLabel"));
    setTextColour(m_idLabel, QColor(0x22, 0x33, 0x44));
    m_idLabel->setGeometry(twips(2205, 2295, 2800, 300));
    m_idLabel->hide();

    // A top-line box: a flat fill with a line along its upper edge. Its place here is provisional,
    // because showTipBar moves it to the bottom edge.
    m_tipBar = new Boxed<QWidget>(BoxLook{QColor(0xff, 0xf4, 0xe5), QColor(0xf0, 0xc4, 0x8a), 0, true}, this);
    m_tipBar->setObjectName(QStringLiteral("tipBar"));
    m_tipBar->setGeometry(twips(0, 3480, WidthTwips, TipBarTwips));
    m_tipBar->hide();
    m_tipText = new QLabel(m_tipBar);
    m_tipText->setObjectName(QStringLiteral("tipText"));
    setTextColour(m_tipText, QColor(0xb5, 0x47, 0x08));
    // In the bar's own coordinates the text starts 3720 - 3480 - 90 = 150 twips down from its top.
    m_tipText->setGeometry(twips(840, 3720 - 3480 - 90, WidthTwips - 900, 420));
    m_tipText->setWordWrap(true);
    QFont tipFont = m_tipText->font();
    // The pixel size never drops below 9, however small px(165) is at a low dpi.
    tipFont.setPixelSize(std::max(9, px(165)));
    m_tipText->setFont(tipFont);

    m_jobNumber = new QComboBox(this);
    m_jobNumber->setObjectName(QStringLiteral("jobNumberBox"));
    m_jobNumber->setEditable(true);
    m_jobNumber->setToolTip(QStringLiteral("工号/管理员默认与帐号相同"));
    m_jobNumber->lineEdit()->setPlaceholderText(QStringLiteral("请输入工号"));
    // The job-number box is placed far outside the window and hidden, yet its text is still read
    // by fields() and by the auto-login check.
    m_jobNumber->setGeometry(px(-25888), 0, px(1500), px(300));
    m_jobNumber->hide();

    // Every 500 ms the timer shows the account box and its frame again. hideLoginControls stops it
    // before hiding them, and resetLoginUI starts it once more.
    m_accountBoxKeeper.setInterval(500);
    connect(&m_accountBoxKeeper, &QTimer::timeout, this, [this] {
        m_account->show();
        m_frame->show();
    });
    m_accountBoxKeeper.start();
    // The 10 ms Caps Lock check runs only while the password box has the focus and the login
    // window is active.
    m_capsLockWatch.setInterval(10);
    connect(&m_capsLockWatch, &QTimer::timeout, this, &LoginView::updateCapsWarning);
    // The keyboard and the Caps Lock watch belong to the login window while it is active.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &LoginView::focusWindowChanged);

    // Controls above the panel, the panel above the animation.
    m_animation->lower();
    // lower() first puts the animation under everything; the three stackUnder calls then order
    // animation, panel, frame and account box from bottom to top.
    m_panel->stackUnder(m_frame);
    m_animation->stackUnder(m_panel);
    m_frame->stackUnder(m_account);
}

LoginView::~LoginView() = default;

// Every place and size in the view goes through this conversion, so the whole layout scales with
// the dpi given at construction.
int LoginView::px(int twips) const {
    return twipsToPixels(twips, m_dpi);
}

QRect LoginView::twips(int left, int top, int width, int height) const {
    return {px(left), px(top), px(width), px(height)};
}

QLabel* LoginView::makeLink(const QString& name, const QString& text, const QString& tooltip, const QString& path,
                            int left, int top) {
    auto* link = new QLabel(text, this);
    link->setObjectName(name);
    link->setToolTip(tooltip);
    link->setCursor(Qt::PointingHandCursor);
    setTextColour(link, Brand); // underlined under the pointer (eventFilter)
    link->setGeometry(twips(left, top, 900, 300));
    link->setProperty("path", path);
    link->installEventFilter(this);
    return link;
}

// The box has no text of its own; its caption is a separate label 250 twips to the right. Captions
// are appended to m_captions in the order of the makeCheck calls, and eventFilter relies on that
// order to map remember, auto-login and auto-start.
QCheckBox* LoginView::makeCheck(const QString& name, const QString& captionName, const QString& caption, int left,
                                int top) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    box->setGeometry(twips(left, top, 240, 240));
    auto* label = new QLabel(caption, this);
    label->setObjectName(captionName);
    label->setGeometry(twips(left + 250, top - 20, 900, 280));
    setTextColour(label, QColor(0x33, 0x44, 0x55));
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    m_captions << label;
    return box;
}

// Connects the view to SignIn's progress. A press disables the inputs and moves the focus onto the
// view so that Esc reaches keyPressEvent. The later signals hide the controls behind an ID label,
// show or hide the tip bar, restore everything, or hand the focus back to the password box.
void LoginView::bindSignIn(SignIn* signIn) {
    m_signIn = signIn;
    connect(signIn, &SignIn::pressStarted, this, [this] {
        m_presenceMenu->close();
        m_account->setEnabled(false);
        m_password->setEnabled(false);
        m_loginButton->setEnabled(false);
        // Without the default flag, Enter in the window no longer presses the disabled button.
        m_loginButton->setDefault(false);
        m_loginButton->setText(QStringLiteral("登录中"));
        if (m_keyboard)
            m_keyboard->hide();
        // NoFocus keeps the disabled password box from taking the focus back; restoreInput and
        // passwordFocusRequested set StrongFocus again.
        m_password->setFocusPolicy(Qt::NoFocus);
        setFocus();
    });
    connect(signIn, &SignIn::loginControlsHidden, this, [this](const QString& label) {
        m_panel->hide();
        m_idLabel->setText(label);
        m_idLabel->show();
        hideLoginControls();
    });
    connect(signIn, &SignIn::tipBarHidden, this, &LoginView::hideTipBar);
    connect(signIn, &SignIn::tipShown, this, &LoginView::showTipBar);
    connect(signIn, &SignIn::loginUiReset, this, [this] {
        resetLoginUI();
        m_panel->show();
        m_idLabel->hide();
        restoreInput();
    });
    connect(signIn, &SignIn::passwordFocusRequested, this, [this] {
        m_password->setFocusPolicy(Qt::StrongFocus);
        m_password->setFocus();
    });
    // Once the console is ready, the Caps Lock warning is stopped and hidden, whatever the focus
    // does afterwards.
    connect(signIn, &SignIn::consoleReady, this, [this] {
        m_capsLockWatch.stop();
        m_capsWarning->hide();
    });
}

void LoginView::setPictureSet(int set) {
    m_pictureSet = set;
    update();
}

// Only the three texts are filled in; the two mode flags keep SignInFields' defaults, concise on
// and workbench off. An empty account box gives an empty string, not the placeholder.
SignInFields LoginView::fields() const {
    SignInFields f;
    f.account = m_account->currentText();
    f.jobNumber = m_jobNumber->currentText();
    f.password = m_password->text();
    return f;
}

void LoginView::setGrey(QWidget* box, bool grey) {
    QPalette p = box->palette();
    p.setColor(QPalette::Text, grey ? Grey : QColor(Qt::black));
    box->setPalette(p);
}

// The grey flags in the model simply follow whether each box is empty after the placeholders are
// cleared.
void LoginView::showPlaceholders() {
    // The boxes hold no placeholder text of their own; an empty box shows it grey.
    if (textIsAccountPlaceholder(m_account->currentText()))
        m_account->setEditText(QString());
    if (m_password->text() == LoginFormModel::PasswordPlaceholder)
        m_password->clear();
    m_form.accountGrey = m_account->currentText().isEmpty();
    m_form.passwordGrey = m_password->text().isEmpty();
}

// Like showPlaceholders, except that a password holding "请" anywhere is also cleared, not only one
// equal to the placeholder.
void LoginView::restorePlaceholders() {
    showPlaceholders();
    if (m_password->text().contains(QStringLiteral("请")))
        m_password->clear();
}

// m_syncing stays true while the model is copied into the widgets. Placeholder values in the model
// become empty boxes, and showPlaceholders runs after the flag drops, so the grey flags match the
// final texts.
void LoginView::syncFromForm() {
    m_syncing = true;
    m_account->clear();
    m_account->addItems(m_form.accounts);
    m_account->setEditText(m_form.account == LoginFormModel::AccountPlaceholder ? QString() : m_form.account);
    m_jobNumber->clear();
    m_jobNumber->addItems(m_form.jobNumbers);
    m_jobNumber->setEditText(m_form.jobNumber);
    m_password->setText(m_form.password == LoginFormModel::PasswordPlaceholder ? QString() : m_form.password);
    m_remember->setChecked(m_form.rememberPassword);
    m_autoLogin->setChecked(m_form.autoLogin);
    m_autoStart->setChecked(m_form.autoStart);
    m_syncing = false;
    showPlaceholders();
}

// Any mode other than 2 shows the concise icon, so exactly one icon is visible.
void LoginView::showModeIcon(int mode) {
    m_modeConcise->setVisible(mode != 2);
    m_modeWorkbench->setVisible(mode == 2);
}

// Text holding "请" empties both the box and the model's account. An account edited down to empty
// also drops the password and both ticks; setChecked does not emit clicked, so the model fields
// are cleared here directly.
void LoginView::onAccountEdited(const QString& text) {
    if (text.contains(QStringLiteral("请"))) {
        m_account->setEditText(QString());
        m_form.account.clear();
        return;
    }
    m_form.account = text;
    m_form.accountGrey = text.isEmpty();
    if (text.isEmpty()) {
        // An emptied account forgets the password and the two boxes.
        m_password->clear();
        m_form.password.clear();
        m_remember->setChecked(false);
        m_autoLogin->setChecked(false);
        m_form.rememberPassword = false;
        m_form.autoLogin = false;
    }
}

// A non-empty password is marked masked and not grey. Clearing the password while auto-login is
// ticked unticks it, and onAutoLoginToggled is called by hand because setChecked does not emit
// clicked.
void LoginView::onPasswordEdited(const QString& text) {
    if (text.contains(QStringLiteral("请"))) {
        m_password->clear();
        m_remember->setChecked(false);
        m_autoLogin->setChecked(false);
        m_form.rememberPassword = false;
        m_form.autoLogin = false;
        m_form.password.clear();
        return;
    }
    m_form.password = text;
    m_form.passwordGrey = text.isEmpty();
    m_form.passwordMasked = !text.isEmpty();
    if (text.isEmpty() && m_autoLogin->isChecked()) {
        m_autoLogin->setChecked(false);
        onAutoLoginToggled(false);
    }
}

// Auto-login needs a remembered password, so unticking remember also turns auto-login off in the
// box, in the model and in SignIn.
void LoginView::onRememberToggled(bool on) {
    m_form.rememberPassword = on;
    if (!on && m_autoLogin->isChecked()) {
        m_autoLogin->setChecked(false);
        onAutoLoginToggled(false);
    }
}

// The account, job number and password must all be non-empty and none of them a placeholder; if
// not, the box is forced off and the request counts as off. For example, account "1001" with an
// empty job number leaves auto-login off and emits autoLoginChanged(false). Turning it on with
// real values also ticks remember. The signal is emitted on every call, even when nothing changes.
void LoginView::onAutoLoginToggled(bool on) {
    const QString account = m_account->currentText();
    const QString job = m_jobNumber->currentText();
    const QString password = m_password->text();
    const bool real = !account.isEmpty() && account != LoginFormModel::AccountPlaceholder && !job.isEmpty() &&
                      job != SignIn::JobNumberPlaceholder && !password.isEmpty() &&
                      password != LoginFormModel::PasswordPlaceholder;
    if (!real) {
        m_autoLogin->setChecked(false);
        on = false;
    } else if (on) {
        m_remember->setChecked(true);
        m_form.rememberPassword = true;
    }
    m_form.autoLogin = on;
    if (m_signIn)
        m_signIn->setAutoLoginRunning(on);
    Q_EMIT autoLoginChanged(on);
}

// A change made by code goes through the same check as a click, so it too can end up turned off.
void LoginView::setAutoLoginChecked(bool on) {
    m_autoLogin->setChecked(on);
    onAutoLoginToggled(on);
}

void LoginView::setAutoStartChecked(bool on) {
    m_autoStart->setChecked(on);
    m_form.autoStart = on;
    Q_EMIT autoStartChanged(on);
}

// The visible picture is found by its object name, so an unknown ynoline hides every picture. The
// choice is only passed on, not carried out.
void LoginView::setPresence(const QString& ynoline, int choice) {
    m_ynoline = ynoline;
    for (QToolButton* picture : m_presence)
        picture->setVisible(picture->objectName() == QStringLiteral("presence") + ynoline);
    Q_EMIT presenceChosen(ynoline, choice);
}

// The keyboard is made on first use, with the view as its parent and the password box as its
// target. Each call then hides it if it is showing, or otherwise shows it at a fixed offset of 600
// by 2700 twips from the window's top-left corner.
void LoginView::toggleKeyboard() {
    // Made on first use: most agents never open it, and its keys cost memory all day.
    if (!m_keyboard) {
        m_keyboard = new KeyboardWindow(this, m_dpi);
        m_keyboard->initialize(m_password, QString());
    }
    if (m_keyboard->isVisible()) {
        m_keyboard->hide();
        return;
    }
    const QPoint origin = window()->geometry().topLeft();
    m_keyboard->move(origin + QPoint(px(600), px(2700)));
    m_keyboard->show();
    m_keyboard->raise();
}

// The text is replaced on every call, but the view grows only the first time. The bar then sits 15
// twips over the bottom edge, and the height goes up by TipBarTwips; m_tipShown stops a second
// call from growing the view again.
void LoginView::showTipBar(const QString& text) {
    m_tipText->setText(text);
    if (m_tipShown)
        return;
    m_tipShown = true;
    setFixedHeight(px(HeightTwips + TipBarTwips));
    m_tipBar->setGeometry(twips(0, HeightTwips - 15, WidthTwips, TipBarTwips));
    m_tipBar->show();
    m_tipBar->raise();
    Q_EMIT tipBarToggled(true);
}

// Does nothing when no bar is shown; otherwise it shrinks the view back to its base height and
// tells listeners once.
void LoginView::hideTipBar() {
    if (!m_tipShown)
        return;
    m_tipShown = false;
    m_tipBar->hide();
    setFixedHeight(px(HeightTwips));
    Q_EMIT tipBarToggled(false);
}

// The mode icons are disabled rather than hidden, so the current mode stays on view while the
// controls are gone.
void LoginView::setLoginControlsVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_account, m_frame, m_register, m_keyboardButton, m_password,
                                                      m_recover, m_remember, m_autoLogin, m_autoStart})
        w->setVisible(visible);
    for (QWidget* caption : m_captions)
        caption->setVisible(visible);
    m_modeConcise->setEnabled(visible);
    m_modeWorkbench->setEnabled(visible);
}

// The keeper timer is stopped first, because otherwise it would show the account box and frame
// again within 500 ms.
void LoginView::hideLoginControls() {
    m_accountBoxKeeper.stop();
    setLoginControlsVisible(false);
    for (QToolButton* picture : m_presence)
        picture->hide();
    // Always relative to its home place, so hiding twice (auto-login at load,
    // then the press) cannot push it out of reach for good.
    m_settings->move(px(70) - px(3000), m_settings->y());
}

// Shows only the picture for the last presence chosen, puts the gear back at its home place, and
// starts the account keeper again.
void LoginView::resetLoginUI() {
    m_accountBoxKeeper.start();
    for (QToolButton* picture : m_presence) {
        picture->setVisible(picture->objectName() == QStringLiteral("presence") + m_ynoline);
        picture->setEnabled(true);
    }
    setLoginControlsVisible(true);
    m_loginButton->setEnabled(true);
    m_loginButton->setDefault(true);
    m_loginButton->setText(QStringLiteral("登录"));
    m_settings->move(px(70), m_settings->y());
    m_settings->show();
}

// An empty account gets the focus; otherwise the password box gets it with its text selected, so
// typing replaces the password.
void LoginView::restoreInput() {
    m_account->setEnabled(true);
    m_password->setEnabled(true);
    m_password->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_account, m_password);
    if (m_account->currentText().isEmpty()) {
        m_account->setFocus();
    } else {
        m_password->setFocus();
        m_password->selectAll();
    }
}

void LoginView::pressSignInButton() {
    // Only while the button can be pressed: during a sign-in it is disabled and Enter does nothing.
    if (m_loginButton->isEnabled() && m_loginButton->isVisible())
        m_loginButton->click();
}

void LoginView::showEvent(QShowEvent* event) {
    // The window that holds the view now, for its close box (installed once however often it shows).
    window()->installEventFilter(this);
    QWidget::showEvent(event);
}

// Esc is consumed only when cancel() reports that it stopped something; any other Esc goes to
// QWidget. Enter counts only with no modifier at all.
void LoginView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_signIn && m_signIn->cancel()) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        pressSignInButton();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A focus change to the login window or to the on-screen keyboard keeps both running. A null
// window means no window of this program has the focus, and it is treated like any other window.
void LoginView::focusWindowChanged(QWindow* now) {
    const QWidget* login = window();
    if (now && ((login && now == login->windowHandle()) || (m_keyboard && now == m_keyboard->windowHandle())))
        return;
    // Another window or another program took the focus.
    m_capsLockWatch.stop();
    if (m_keyboard && m_keyboard->isVisible())
        m_keyboard->hide();
}

// The warning shows whatever the tick of m_capsWarningState returns for the current Caps Lock
// state.
void LoginView::updateCapsWarning() {
    m_capsWarning->setVisible(m_capsWarningState.tick(m_caps.isOn()));
}

// The checks below are independent, and each event falls through them in turn; only a link click,
// a caption click, a cancelling close or Enter in a box stops the event.
bool LoginView::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) &&
        (watched == m_register || watched == m_recover)) {
        auto* link = static_cast<QWidget*>(watched);
        QFont font = link->font();
        font.setUnderline(event->type() == QEvent::Enter);
        link->setFont(font);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_register || watched == m_recover) {
            m_openLink(m_webSite + watched->property("path").toString());
            return true;
        }
        // The caption's index in m_captions picks its check box. click() emits clicked, so the
        // same handlers run as for a click on the box itself.
        const int caption = m_captions.indexOf(qobject_cast<QWidget*>(watched));
        if (caption >= 0) {
            QCheckBox* boxes[] = {m_remember, m_autoLogin, m_autoStart};
            boxes[caption]->click();
            return true;
        }
    }
    if (watched == m_password) {
        switch (event->type()) {
        // On focus in, a Caps Lock that is already on resets the warning state and updates the
        // warning at once, without waiting for the first timer tick.
        case QEvent::FocusIn:
            m_capsLockWatch.start();
            if (m_caps.isOn()) {
                m_capsWarningState.hide();
                updateCapsWarning();
            }
            break;
        case QEvent::FocusOut:
            m_capsLockWatch.stop();
            m_capsWarningState.hide();
            m_capsWarning->hide();
            break;
        default:
            break;
        }
    }
    // Only spontaneous closes of the top-level window are checked, and only while a sign-in is in
    // progress.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == window() && m_signIn &&
        m_signIn->inProgress()) {
        // The close box during a sign-in cancels it; the client goes on. Closes by
        // the program itself (exit from the tray, upgrade) are not the agent's and pass.
        m_signIn->cancel();
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == m_password || watched == m_account || watched == m_account->lineEdit())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter may carry only the keypad modifier. While the account drop-down list is open,
        // Enter is left to the list to pick an entry.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier) && !m_account->view()->isVisible()) {
            pressSignInButton();
            return true;
        }
        // For the combo box itself handling ends after the Enter check; Caps Lock tracking and
        // password clearing run only for the line edit and the password box.
        if (watched == m_account)
            return QWidget::eventFilter(watched, event);
        int lockBit = -1;
        // On X11 the lock bit is read from the native modifiers, 1 or 0. Elsewhere, and for the
        // Caps Lock key itself, -1 is passed as unknown.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && key->key() != Qt::Key_CapsLock)
            lockBit = (key->nativeModifiers() & 0x2) ? 1 : 0; // X11 LockMask
        m_caps.keyPressed(key->key() == Qt::Key_CapsLock, key->text(), key->modifiers() & Qt::ShiftModifier, lockBit);
        // A letter or digit typed into the account box clears a typed password.
        if (watched == m_account->lineEdit() && !(key->modifiers() & Qt::ControlModifier) && key->text().size() == 1 &&
            key->text().front().isLetterOrNumber() && !m_password->text().isEmpty()) {
            m_password->clear();
            m_form.password.clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A click on the background puts the placeholders back and moves the focus off the boxes.
void LoginView::mousePressEvent(QMouseEvent* event) {
    restorePlaceholders();
    setFocus();
    QWidget::mousePressEvent(event);
}

void LoginView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Background: a blue banner over a light body.
    const int banner = px(1180);
    QLinearGradient top(0, 0, width(), banner);
    top.setColorAt(0, QColor(0x2f, 0x74, 0xb8));
    top.setColorAt(1, QColor(0x4f, 0xa3, 0xe0));
    p.fillRect(QRect(0, 0, width(), banner), top);
    // Soft waves across the banner.
    p.setPen(Qt::NoPen);
    // Two waves with growing white alpha, 28 then 48, each closed along the banner's bottom edge.
    for (int i = 0; i < 2; ++i) {
        QPainterPath wave;
        const qreal base = banner * (0.72 + 0.1 * i);
        wave.moveTo(0, base);
        wave.cubicTo(width() * 0.3, base - banner * 0.25, width() * 0.6, base + banner * 0.2, width(),
                     base - banner * 0.1);
        wave.lineTo(width(), banner);
        wave.lineTo(0, banner);
        p.setBrush(QColor(255, 255, 255, 28 + 20 * i));
        p.drawPath(wave);
    }
    QLinearGradient body(0, banner, 0, height());
    body.setColorAt(0, QColor(0xf3, 0xf8, 0xfd));
    body.setColorAt(1, QColor(0xe3, 0xee, 0xf8));
    p.fillRect(QRect(0, banner, width(), height() - banner), body);

    // Brand: a speech-bubble mark and the name.
    const qreal s = px(420) * (m_pictureSet == 0 ? 1.0 : 0.95);
    const QRectF mark(px(420), banner * 0.28, s, s * 0.8);
    p.setBrush(Qt::white);
    p.drawRoundedRect(mark, s * 0.2, s * 0.2);
    QPainterPath tail;
    tail.moveTo(mark.left() + s * 0.25, mark.bottom() - 1);
    tail.lineTo(mark.left() + s * 0.2, mark.bottom() + s * 0.22);
    tail.lineTo(mark.left() + s * 0.5, mark.bottom() - 1);
    p.drawPath(tail);
    p.setBrush(Brand);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(mark.left() + s * (0.28 + 0.22 * i), mark.center().y()), s * 0.07, s * 0.07);
    // The title and subtitle are sized from s, so they scale with the mark.
    QFont title = font();
    title.setPixelSize(int(s * 0.62));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(mark.right() + px(150), mark.top() - s * 0.15, width(), s * 0.75),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MOVARI"));
    QFont subtitle = font();
    subtitle.setPixelSize(int(s * 0.3));
    p.setFont(subtitle);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRectF(mark.right() + px(160), mark.top() + s * 0.55, width(), s * 0.4),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("网站在线客服系统"));
}

} // namespace movari
