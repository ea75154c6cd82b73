#pragma once

#include "LoginForm.h"
#include "PasswordKeyring.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace movari {

// An INI file read into lines and sections (readListing).
struct IniListing {
    struct Section {
        QString header;  // the header line, brackets included
        int headerIndex; // index of the header in lines
        int lineCount;   // lines after the header up to the next header
    };
    QStringList lines; // every line, trimmed
    QVector<Section> sections;
    int lineCount = 0; // -1 after a read error
    QString errorText; // the warning shown after a read error
    QString errorTitle;
};

// "\movari.ini" (every account with its remembered password) and "\jilu.ini"
// (the last sign-in), applied to and taken from the login form.
//
// Every save replaces a file with its complete new content or leaves it as it
// was, and keeps the bytes of every line it does not edit. A save or delete
// that fails returns false and leaves a one-line message naming the file in
// lastError(); so does a last-sign-in file that cannot be read at start-up.
//
// With a keyring that answers, a remembered password lives in the keyring in
// full, under "account*job number", and both files keep their lines with the
// password field empty; passwords still found in the files move into the
// keyring at the next sign-in. Without one (none given, none running, or no
// answer in time) the files hold the scrambled password as they always did.
// The keyring answers later: the file is written at once in the form the
// keyring's last answer calls for, and put right when the keyring answers.
class SavedAccounts {
public:
    explicit SavedAccounts(QString dir, std::unique_ptr<PasswordKeyring> keyring = nullptr);
    ~SavedAccounts();
    SavedAccounts(const SavedAccounts&) = delete;
    SavedAccounts& operator=(const SavedAccounts&) = delete;

    QString accountsPath() const;  // "\movari.ini"
    QString lastLoginPath() const; // "\jilu.ini"

    // Reads an INI file; a missing file is created empty.
    IniListing readListing(const QString& file);

    // Start-up: fills the form from both files. Returns true when auto-login
    // must start (the caller hides the login controls and starts the auto-login delay).
    // A read error of "\movari.ini" is left in loadError().
    bool loadAccounts(LoginFormModel& form);
    const QString& loadError() const { return m_listing.errorText; }
    const QString& loadErrorTitle() const { return m_listing.errorTitle; }
    // Start-up, after loadAccounts: reads the saved accounts' passwords from
    // the keyring. done(filled) comes once every read has answered or timed
    // out (at once without a keyring); filled is true when the form, still as
    // loaded, now shows the remembered password from the keyring.
    void readKeyring(LoginFormModel& form, std::function<void(bool filled)> done);
    // The keyring answered and holds the remembered passwords.
    bool keyringInUse() const { return m_keyringState == KeyringState::Usable; }

    // An account box entry was picked.
    void fillFormFromEntry(LoginFormModel& form, int index);
    // The page's variant for lines whose key and value are separated by "+".
    void fillFormFromFullList(LoginFormModel& form, int index);

    // Saves the current account (after a successful sign-in). True when saved
    // or when there is nothing to save (no account or password typed).
    bool saveAccount(LoginFormModel& form);
    // The console loaded without "记住密码": the stored password is emptied.
    // True when done or when there is nothing to forget.
    bool forgetPassword(const LoginFormModel& form);
    // Writes "\jilu.ini" from the form.
    bool saveLastLogin(const LoginFormModel& form);
    bool deleteLastLogin();
    // Reorders "\movari.ini": sections containing the account text come first.
    // False with an empty lastError() for an empty account (nothing to move).
    bool moveAccountToTop(const QString& account);
    // "清空所有记录": deletes both files and empties the form.
    bool clearAccounts(LoginFormModel& form);

    // The message of the last failure; "" after an operation that succeeded.
    const QString& lastError() const { return m_lastError; }

    // The line of "\jilu.ini" for the form.
    static QString lastLoginLine(const LoginFormModel& form);

    // The key of a password in the keyring.
    static QString keyringKey(const QString& account, const QString& jobNumber);

private:
    enum class KeyringState { Unknown, Usable, Unusable };

    void fillFromSection(LoginFormModel& form, int index, bool plusLayout);
    QChar lastLoginRememberFlag() const;
    static QString lastLoginLine(const LoginFormModel& form, bool withPassword);
    void noteKeyringAnswer(PasswordKeyring::Answer answer);
    bool passwordsToFiles() const;
    void keepInKeyring(const QString& account, const QString& jobNumber, const QString& password);
    void setFilePassword(const QString& account, const QString& jobNumber, const QString& scrambled);
    void moveFilePasswordsToKeyring();

    QString m_dir;
    IniListing m_listing;
    QString m_lastError;
    KeyringState m_keyringState = KeyringState::Unknown;
    QHash<QString, QString> m_keyringPasswords; // key -> password, as the keyring answered
    QString m_sectionKey;                       // key of the line the last picked section's password came from
    QString m_awaitedKey;                       // key whose password the form waits for at start-up
    QString m_awaitedAccount;
    std::unique_ptr<PasswordKeyring> m_keyring; // last: goes first, with every pending answer
};

} // namespace movari
