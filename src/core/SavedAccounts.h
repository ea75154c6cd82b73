#pragma once

#include "LoginForm.h"

#include <QString>
#include <QStringList>
#include <QVector>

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
class SavedAccounts {
public:
    explicit SavedAccounts(QString dir);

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

private:
    void fillFromSection(LoginFormModel& form, int index, bool plusLayout);
    QChar lastLoginRememberFlag() const;

    QString m_dir;
    IniListing m_listing;
    QString m_lastError;
};

} // namespace movari
