#pragma once

#include "signin/AutoLogin.h"
#include "core/LoginForm.h"
#include "signin/CapsLockTracker.h"
#include "signin/SignInForm.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QWindow;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace movari {

class KeyboardWindow;
class SignIn;
class SignInAnimation;

// The login window: the main window's content in its login state. Controls carry the
// names of the login window's table as object names and sit at its twips
// positions, converted with the display's DPI. It shows the login form model
// and forwards input; the sign-in itself is SignIn.
class LoginView : public QWidget, public AutoLoginBox {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 5370;
    static constexpr int HeightTwips = 3495;
    static constexpr int TipBarTwips = 600;

    // Entries of the settings menu, in menu order.
    enum class SettingsCommand { RestoreDefaults, ClearAllRecords, OnlineUpgrade, ClearCache };
    Q_ENUM(SettingsCommand)

    LoginView(LoginFormModel& form, double dpi, QWidget* parent = nullptr);
    ~LoginView() override;

    void bindSignIn(SignIn* signIn);
    // Where the two links lead (the service web site).
    void setWebSite(const QString& webSite) { m_webSite = webSite; }
    // Opens an address in the user's browser (the desktop by default; tests capture it).
    void setLinkOpener(std::function<void(const QString&)> open) { m_openLink = std::move(open); }
    // The one picture set drawn for the display class (0 standard, 1 for 120 dpi, 2 for 144 dpi).
    void setPictureSet(int set);
    int pictureSet() const { return m_pictureSet; }

    SignInFields fields() const;
    // ShowPlaceholders / RestorePlaceholders and the form's contents into the boxes.
    void showPlaceholders();
    void restorePlaceholders();
    void syncFromForm();
    // The concise / workbench icon (mode 1 or 2).
    void showModeIcon(int mode);

    // Layout operations.
    void showTipBar(const QString& text);
    void hideTipBar();
    bool tipBarShown() const { return m_tipShown; }
    void hideLoginControls();
    void resetLoginUI();
    // Sets the "自动登录" and "开机启动" boxes as if the agent clicked them (their handlers run).
    void setAutoLoginChecked(bool on) override;
    void setAutoStartChecked(bool on);

    // The presence picked on the login window: YNOline "1"/"2"/"0", choice 1/2/3.
    QString ynoline() const { return m_ynoline; }

    QLineEdit* passwordBox() const { return m_password; }
    // The on-screen keyboard; null until the keyboard button is first pressed.
    KeyboardWindow* keyboard() const { return m_keyboard; }
    bool capsLockWatchRunning() const { return m_capsLockWatch.isActive(); }
    int px(int twips) const;

Q_SIGNALS:
    // The window must grow or shrink by the tip bar (600 twips).
    void tipBarToggled(bool shown);
    // An entry of the settings menu was chosen.
    void settingsCommand(movari::LoginView::SettingsCommand command);
    // "简洁模式" (1) or "工作台模式" (2) chosen in the mode menu.
    void modeChosen(int mode);
    // "自动登录" changed by the agent (the tray entry "打开自动登录" follows).
    void autoLoginChanged(bool on);
    // "开机启动" changed by the agent.
    void autoStartChanged(bool on);
    void presenceChosen(const QString& ynoline, int loginPresence);
    // An entry of the account list was picked (fill the form with fillFormFromEntry).
    void accountPicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect twips(int left, int top, int width, int height) const;
    QLabel* makeLink(const QString& name, const QString& text, const QString& tooltip, const QString& path, int left,
                     int top);
    QCheckBox* makeCheck(const QString& name, const QString& captionName, const QString& caption, int left, int top);
    void onAccountEdited(const QString& text);
    void onPasswordEdited(const QString& text);
    void onRememberToggled(bool on);
    void onAutoLoginToggled(bool on);
    void setPresence(const QString& ynoline, int choice);
    void toggleKeyboard();
    // The focus went to another window: the keyboard hides, the Caps Lock watch stops.
    void focusWindowChanged(QWindow* now);
    void updateCapsWarning();
    void setGrey(QWidget* box, bool grey);
    void setLoginControlsVisible(bool visible);
    // Back from a sign-in: both boxes usable and in the tab order, the focus where the agent types next.
    void restoreInput();
    void pressSignInButton();

    LoginFormModel& m_form;
    double m_dpi;
    int m_pictureSet = 0;
    QPointer<SignIn> m_signIn;
    QString m_webSite;
    std::function<void(const QString&)> m_openLink;

    QWidget* m_frame = nullptr; // the account box's frame
    QComboBox* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_keyboardButton = nullptr;
    QLabel* m_register = nullptr;
    QLabel* m_recover = nullptr;
    QCheckBox* m_remember = nullptr;
    QCheckBox* m_autoLogin = nullptr;
    QCheckBox* m_autoStart = nullptr;
    QList<QWidget*> m_captions;     // the check boxes' captions
    QList<QToolButton*> m_presence; // online, away, invisible
    QPushButton* m_loginButton = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_modeConcise = nullptr;
    QToolButton* m_modeWorkbench = nullptr;
    QLabel* m_capsWarning = nullptr;
    QWidget* m_tipBar = nullptr;
    QLabel* m_tipText = nullptr;
    QLabel* m_idLabel = nullptr;
    QWidget* m_panel = nullptr; // login panel picture
    SignInAnimation* m_animation = nullptr;
    QComboBox* m_jobNumber = nullptr;
    QMenu* m_presenceMenu = nullptr;
    KeyboardWindow* m_keyboard = nullptr;

    QTimer m_accountBoxKeeper; // keeps the account box visible while the login controls show
    QTimer m_capsLockWatch;
    CapsLockTracker m_caps;
    CapsLockWarning m_capsWarningState;
    bool m_tipShown = false;
    bool m_syncing = false;
    QString m_ynoline = QStringLiteral("1");
};

} // namespace movari
