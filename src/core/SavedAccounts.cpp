/*
 * Keeps the login window's remembered accounts in two files in the program directory, and their
 * passwords in the keyring when it answers. "\movari.ini" holds one section per account, with
 * lines such as "account*job%1=scrambled password"; "\jilu.ini" holds one line for the last
 * sign-in. loadAccounts reads both into the form and sets m_awaitedKey, after which readKeyring
 * fetches passwords whose file field is empty. m_keyringState starts Unknown, becomes Usable on
 * the first answer that is not Unavailable and Unusable on any Unavailable one. Passwords are
 * scrambled into the files whenever it is not Usable, and a successful keyring write clears the
 * file copy.
 */
#include "SavedAccounts.h"

#include "CoreLog.h"
#include "GbkRawText.h"
#include "PasswordScrambler.h"
#include "ProfileFile.h"
#include "ProgramDirectory.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace movari {

namespace {

// Applied to trimmed text, so the whole line must be bracketed: "[bob]x" is not a header here.
bool isHeaderLine(const QString& line) {
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Drops every bracket, CR and LF anywhere in the text before trimming: "[ bob ]\r" gives "bob".
QString withoutBrackets(QString text) {
    text.remove(QLatin1Char('['));
    text.remove(QLatin1Char(']'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.trimmed();
}

// Empty when sep is absent, whereas beforeFirst then returns the whole text.
QString afterFirst(const QString& text, QChar sep) {
    const qsizetype at = text.indexOf(sep);
    return at < 0 ? QString() : text.mid(at + 1);
}

QString beforeFirst(const QString& text, QChar sep) {
    const qsizetype at = text.indexOf(sep);
    return at < 0 ? text : text.left(at);
}

QString withoutLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// Adds the job number to the choices only once and makes it the current one; an empty job number
// is added like any other.
void showJobNumber(LoginFormModel& form, const QString& job) {
    if (!form.jobNumbers.contains(job))
        form.jobNumbers << job;
    form.jobNumber = job;
}

// The key part of a line of "\movari.ini" ("account*job%1=..."), as the keyring knows it.
QString lineKeyringKey(const QString& line) {
    // "bob*7%1=xy" gives "bob*7"; a line without '=' is cut only at its first '%'.
    return beforeFirst(beforeFirst(line, QLatin1Char('=')), QLatin1Char('%'));
}

// The parts of the line of "\jilu.ini": flags, account, "+", job number, "%",
// password field. The separating "+" is the last one before the first "%",
// so an account or a scrambled password holding "+" (or a password holding
// "%") is read back whole.
struct LastLoginParts {
    QString head; // flags and account
    QString jobNumber;
    qsizetype passwordAt = -1; // where the password field starts; -1 without one
};

// For "11bob+a+7%xy%z" the first '%' is at 9 and the last '+' before it is at 7. That gives head
// "11bob+a", job number "7" and a password field "xy%z" starting at 10. Without any '%', the head
// ends at the first '+' and there is neither a job number nor a password field.
LastLoginParts splitLastLogin(const QString& line) {
    LastLoginParts parts;
    const qsizetype percent = line.indexOf(QLatin1Char('%'));
    const qsizetype plus = percent >= 0 ? line.lastIndexOf(QLatin1Char('+'), percent) : line.indexOf(QLatin1Char('+'));
    parts.head = plus >= 0 ? line.left(plus) : line;
    if (plus >= 0 && percent > plus) {
        parts.jobNumber = line.mid(plus + 1, percent - plus - 1);
        parts.passwordAt = percent + 1;
    }
    return parts;
}

} // namespace

// A null keyring starts the state at Unusable, which noteKeyringAnswer never leaves, and the
// keyring calls below sit behind checks of that state.
SavedAccounts::SavedAccounts(QString dir, std::unique_ptr<PasswordKeyring> keyring)
    : m_dir(std::move(dir)), m_keyring(std::move(keyring)) {
    if (!m_keyring)
        m_keyringState = KeyringState::Unusable;
}

SavedAccounts::~SavedAccounts() = default;

// "bob" and "7" give "bob*7", the keyring key; the file entry for it appends "%1".
QString SavedAccounts::keyringKey(const QString& account, const QString& jobNumber) {
    return account + QLatin1Char('*') + jobNumber;
}

// Any Unavailable answer makes the keyring Unusable for the rest of this object's life. Any other
// answer marks an Unknown keyring Usable but never brings an Unusable one back.
void SavedAccounts::noteKeyringAnswer(PasswordKeyring::Answer answer) {
    if (answer == PasswordKeyring::Answer::Unavailable)
        m_keyringState = KeyringState::Unusable;
    else if (m_keyringState == KeyringState::Unknown)
        m_keyringState = KeyringState::Usable;
}

// Also true while no keyring answer has come yet, so passwords reach the files until the keyring
// has answered usably.
bool SavedAccounts::passwordsToFiles() const {
    return m_keyringState != KeyringState::Usable;
}

QString SavedAccounts::accountsPath() const {
    return programFile(m_dir, QStringLiteral("\\movari.ini"));
}

QString SavedAccounts::lastLoginPath() const {
    return programFile(m_dir, QStringLiteral("\\jilu.ini"));
}

IniListing SavedAccounts::readListing(const QString& file) {
    IniListing listing;
    const TextFile::ReadResult read = TextFile::read(file);
    if (read.missing) {
        // Created empty, as the profile reader does. A failure (logged by the
        // writer) only means there are no accounts yet; the next save creates it.
        (void)TextFile::writeBytes(file, QByteArray());
        return listing;
    }
    // The error number comes from a fresh open of the file; when that open works or reports no
    // error, QFileDevice::ReadError is used instead. A lineCount of -1 marks the failure for
    // loadAccounts.
    if (!read.ok) {
        QFile in(file);
        const bool opened = in.open(QIODevice::ReadOnly);
        const int number = opened || in.error() == QFileDevice::NoError ? int(QFileDevice::ReadError) : int(in.error());
        listing.lineCount = -1;
        listing.errorText =
            QStringLiteral("Error %1 (%2) occurred while reading %3 from disk.").arg(number).arg(read.reason, file);
        listing.errorTitle = QStringLiteral(".Ini Error in Procedure 'LoadIniFile'");
        return listing;
    }
    for (const TextFile::Line& raw : read.lines) {
        // Leading blanks go; trailing ones stay, because a scrambled password
        // may end in a space (code 32).
        const QString kept = withoutLeadingBlanks(raw.text.text());
        const QString trimmed = kept.trimmed();
        // Lines before the first header are kept in lines but belong to no section. Each section
        // counts the lines after its header up to the next header, blank ones included.
        listing.lines << kept;
        if (isHeaderLine(trimmed))
            listing.sections.push_back({trimmed, int(listing.lines.size() - 1), 0});
        else if (!listing.sections.isEmpty())
            ++listing.sections.last().lineCount;
    }
    listing.lineCount = int(listing.lines.size());
    return listing;
}

bool SavedAccounts::loadAccounts(LoginFormModel& form) {
    m_lastError.clear();
    // Without an accounts file, the form's account is saved, which creates the file only when an
    // account and a password are both typed. Nothing was loaded, so there is no automatic login.
    if (!QFileInfo::exists(accountsPath())) {
        saveAccount(form);
        return false;
    }
    m_listing = readListing(accountsPath());
    if (m_listing.lineCount < 0) {
        m_lastError = QStringLiteral("Could not read the saved accounts in %1; the login window starts empty and the "
                                     "file is left as it is. Repair or remove the file.")
                          .arg(QDir::toNativeSeparators(accountsPath()));
        return false;
    }
    m_awaitedKey.clear();
    m_awaitedAccount.clear();
    // Each named section is selected and filled in turn, so the form ends on the last one. The
    // job-number choices gather from all sections, since fillFormFromEntry does not clear them.
    for (int i = 0; i < m_listing.sections.size(); ++i) {
        const QString name = withoutBrackets(m_listing.sections[i].header);
        if (name.isEmpty())
            continue;
        form.accounts << name;
        form.selected = int(form.accounts.size() - 1);
        fillFormFromEntry(form, form.selected);
    }
    // A grey password means the shown entry had no password in the file or the cache, so the
    // keyring key of that section's last entry is awaited for readKeyring.
    if (form.passwordGrey && !m_sectionKey.isEmpty()) {
        m_awaitedKey = m_sectionKey;
        m_awaitedAccount = form.account;
    }

    const TextFile::ReadResult last = TextFile::read(lastLoginPath());
    if (!last.ok && !last.missing) {
        m_lastError = last.error + QStringLiteral(" The last sign-in was not restored; repair or remove the file.");
        return false;
    }
    if (last.lines.isEmpty())
        return false;
    const QString line = withoutLeadingBlanks(last.lines.first().text.text());
    if (line.trimmed().isEmpty())
        return false;

    // The line is flags, account, "+", job number, "%", scrambled password;
    // the password field is empty when the keyring holds the password.
    const LastLoginParts parts = splitLastLogin(line);
    const QString& head = parts.head;
    // A password field, even an empty one, replaces what the sections put in the form, and the
    // account is what follows the two flag characters. An empty field with remember flag '1' means
    // the password was left to the keyring, so that key is awaited instead.
    if (parts.passwordAt >= 0) {
        form.password = UnscramblePwd(line.mid(parts.passwordAt));
        form.passwordMasked = true;
        form.passwordGrey = false;
        form.account = head.mid(2);
        form.accountGrey = false;
        if (form.password.isEmpty() && head.startsWith(QLatin1Char('1'))) {
            m_awaitedKey = keyringKey(form.account, parts.jobNumber);
            m_awaitedAccount = form.account;
        } else {
            m_awaitedKey.clear();
        }
    }
    // The first character is the remember flag and the second the automatic-login flag: "10bob+7%"
    // remembers without signing in automatically.
    if (head.trimmed().isEmpty()) {
        form.rememberPassword = false;
        form.autoLogin = false;
    } else {
        form.rememberPassword = head.at(0) == QLatin1Char('1');
        form.autoLogin = head.size() > 1 && head.at(1) == QLatin1Char('1');
    }
    return form.autoLogin;
}

void SavedAccounts::fillFormFromEntry(LoginFormModel& form, int index) {
    fillFromSection(form, index, false);
}

// Clears the job-number choices first, so only the picked section's job numbers show, and reads
// entries whose values follow '+' rather than '='.
void SavedAccounts::fillFormFromFullList(LoginFormModel& form, int index) {
    form.jobNumbers.clear();
    fillFromSection(form, index, true);
}

// The first character of jilu.ini as stored, or '0' when the file is missing or its first line is
// empty; leading blanks are not skipped here.
QChar SavedAccounts::lastLoginRememberFlag() const {
    const QStringList lines = TextFile::readLines(lastLoginPath());
    if (lines.isEmpty() || lines.first().isEmpty())
        return QLatin1Char('0');
    return lines.first().at(0);
}

void SavedAccounts::fillFromSection(LoginFormModel& form, int index, bool plusLayout) {
    // An index outside the list, the placeholder entry, or an index beyond the sections read
    // leaves the account empty and grey and the rest of the form untouched.
    const QString picked = index >= 0 && index < form.accounts.size() ? form.accounts[index] : QString();
    if (picked.isEmpty() || picked == LoginFormModel::AccountPlaceholder || index >= m_listing.sections.size()) {
        form.account.clear();
        form.accountGrey = true;
        return;
    }
    form.hiddenLines.clear();
    form.accountGrey = false;
    const IniListing::Section& section = m_listing.sections[index];

    const QChar valueSep = plusLayout ? QLatin1Char('+') : QLatin1Char('=');
    QString password;
    m_sectionKey.clear();
    // Every line of the section goes to hiddenLines, blank ones too. The password keeps the value
    // of the last non-empty line, and in the '=' layout m_sectionKey keeps that line's key. A file
    // password takes precedence over one cached from the keyring.
    for (int n = 1; n <= section.lineCount; ++n) {
        const QString line = m_listing.lines.value(section.headerIndex + n);
        form.hiddenLines << line;
        if (line.isEmpty())
            continue;
        password = UnscramblePwd(afterFirst(line, valueSep));
        if (!plusLayout) {
            m_sectionKey = lineKeyringKey(line);
            if (password.isEmpty())
                password = m_keyringPasswords.value(m_sectionKey);
        }
        const QString key = beforeFirst(line, valueSep);
        // The key part "bob*7%1" splits into "bob*7" and "1"; the job number is what follows the
        // '*'.
        const QStringList pieces = key.split(QLatin1Char('%'));
        const QString first = pieces.first();
        if (first.isEmpty())
            continue;
        QString name = first;
        name.remove(QLatin1Char('\r'));
        name.remove(QLatin1Char('\n'));
        name = name.trimmed();
        if (name.isEmpty() || name == LoginFormModel::AccountPlaceholder)
            continue;
        // When text follows a '+' anywhere in the line, the remember flag is set here as well:
        // from the second key piece in the '+' layout, otherwise from jilu.ini's first character.
        const bool earlierLayout = !afterFirst(line, QLatin1Char('+')).isEmpty();
        if (earlierLayout) {
            showJobNumber(form, afterFirst(first, QLatin1Char('*')));
            if (plusLayout)
                form.rememberPassword = pieces.value(1).trimmed() == QLatin1String("1");
            else
                form.rememberPassword = lastLoginRememberFlag() == QLatin1Char('1');
        } else {
            showJobNumber(form, afterFirst(name, QLatin1Char('*')));
        }
    }

    // A found password fills the field and turns remembering on. Without one, the '+' layout
    // empties the field while the '=' layout shows the grey placeholder; both switch remembering
    // and automatic login off.
    if (!password.isEmpty()) {
        form.password = password;
        form.passwordMasked = true;
        form.passwordGrey = false;
        form.rememberPassword = true;
    } else if (plusLayout) {
        form.password.clear();
        form.rememberPassword = false;
        form.autoLogin = false;
    } else {
        form.password = LoginFormModel::PasswordPlaceholder;
        form.passwordGrey = true;
        form.passwordMasked = false;
        form.rememberPassword = false;
        form.autoLogin = false;
    }
    form.account = withoutBrackets(section.header);
    form.accountGrey = false;
}

bool SavedAccounts::saveAccount(LoginFormModel& form) {
    m_lastError.clear();
    const QString account = form.typedAccount();
    const QString password = form.typedPassword();
    // Nothing to save counts as success.
    if (account.isEmpty() || password.isEmpty())
        return true;
    const QString key = keyringKey(account, form.jobNumber) + QLatin1String("%1");
    // The file gets the scrambled password only while remembering and while the keyring is not
    // known to be usable. Otherwise the value is written empty, which also clears an earlier one.
    const QString value = form.rememberPassword && passwordsToFiles() ? ScramblePwd(password) : QString();
    const bool saved = writeProfileString(accountsPath(), account, key, value, &m_lastError);
    // The account joins the form's list even when the write failed.
    if (!form.accounts.contains(account))
        form.accounts << account;
    if (form.rememberPassword) {
        keepInKeyring(account, form.jobNumber, password);
    } else if (m_keyringState != KeyringState::Unusable) {
        m_keyringPasswords.remove(keyringKey(account, form.jobNumber));
        m_keyring->remove(keyringKey(account, form.jobNumber),
                          [this](PasswordKeyring::Answer answer, const QString&) { noteKeyringAnswer(answer); });
    }
    return saved;
}

void SavedAccounts::keepInKeyring(const QString& account, const QString& jobNumber, const QString& password) {
    if (m_keyringState == KeyringState::Unusable)
        return;
    const QString key = keyringKey(account, jobNumber);
    // Capturing this rests on the keyring never answering after it is gone, and this object owns
    // it. On success the file copies are cleared before the remaining file passwords move, so the
    // entry just cleared is not found again. On failure, the scrambled password goes back into
    // both files.
    m_keyring->write(key, password,
                     [this, account, jobNumber, password, key](PasswordKeyring::Answer answer, const QString&) {
                         noteKeyringAnswer(answer);
                         if (answer == PasswordKeyring::Answer::Done) {
                             m_keyringPasswords.insert(key, password);
                             setFilePassword(account, jobNumber, QString());
                             moveFilePasswordsToKeyring();
                         } else {
                             // The files were written expecting the keyring: they take the password back.
                             m_keyringPasswords.remove(key);
                             setFilePassword(account, jobNumber, ScramblePwd(password));
                         }
                     });
}

void SavedAccounts::setFilePassword(const QString& account, const QString& jobNumber, const QString& scrambled) {
    const QString lineKey = keyringKey(account, jobNumber) + QLatin1String("%1");
    QString error;
    // The entry is rewritten only when its value differs, so clearing an absent entry (read back
    // as "") creates nothing.
    if (readProfileString(accountsPath(), account, lineKey) != scrambled &&
        !writeProfileString(accountsPath(), account, lineKey, scrambled, &error))
        qCWarning(lcCore) << "saved accounts:" << error;

    const TextFile::ReadResult last = TextFile::read(lastLoginPath());
    if (!last.ok || last.lines.isEmpty())
        return;
    const QString line = withoutLeadingBlanks(last.lines.first().text.text());
    const LastLoginParts parts = splitLastLogin(line);
    // jilu.ini changes only when its line keeps a password field, has remember flag '1', names the
    // same account and job number, and holds a different field. The flags, account and job number
    // before the field stay as they were.
    if (parts.passwordAt < 0 || !parts.head.startsWith(QLatin1Char('1')) || parts.head.mid(2) != account ||
        parts.jobNumber != jobNumber || line.mid(parts.passwordAt) == scrambled)
        return;
    if (!TextFile::writeLines(lastLoginPath(), {line.left(parts.passwordAt) + scrambled}, &error))
        qCWarning(lcCore) << "saved accounts:" << error;
}

void SavedAccounts::moveFilePasswordsToKeyring() {
    // Reads the accounts file afresh rather than m_listing. Only lines under their own account's
    // section move: in section [bob], "bob*7%1=xy" gives key "bob*7" and job number "7". Empty
    // passwords and keys of another account are skipped. Each move clears the file copy only once
    // the keyring reports Done.
    const IniListing listing = readListing(accountsPath());
    for (const IniListing::Section& section : listing.sections) {
        const QString account = withoutBrackets(section.header);
        for (int n = 1; n <= section.lineCount; ++n) {
            const QString line = listing.lines.value(section.headerIndex + n);
            const QString password = UnscramblePwd(afterFirst(line, QLatin1Char('=')));
            const QString key = lineKeyringKey(line);
            if (account.isEmpty() || password.isEmpty() || !key.startsWith(account + QLatin1Char('*')))
                continue;
            const QString jobNumber = key.mid(account.size() + 1);
            m_keyring->write(key, password,
                             [this, account, jobNumber, key, password](PasswordKeyring::Answer answer, const QString&) {
                                 noteKeyringAnswer(answer);
                                 if (answer != PasswordKeyring::Answer::Done)
                                     return;
                                 m_keyringPasswords.insert(key, password);
                                 setFilePassword(account, jobNumber, QString());
                             });
        }
    }
}

void SavedAccounts::readKeyring(LoginFormModel& form, std::function<void(bool filled)> done) {
    QStringList keys;
    // Keys come from every section line holding '=' plus the awaited key, each asked once; with an
    // Unusable keyring none are asked for.
    if (m_keyringState != KeyringState::Unusable) {
        for (const IniListing::Section& section : m_listing.sections)
            for (int n = 1; n <= section.lineCount; ++n) {
                const QString line = m_listing.lines.value(section.headerIndex + n);
                if (line.contains(QLatin1Char('=')) && !lineKeyringKey(line).isEmpty())
                    keys << lineKeyringKey(line);
            }
        if (!m_awaitedKey.isEmpty())
            keys << m_awaitedKey;
        keys.removeDuplicates();
    }
    // With no keys, done is called at once, before this returns.
    if (keys.isEmpty()) {
        done(false);
        return;
    }
    // The shared counter lets the last answer, whatever order the answers come in, decide the
    // fill. form is captured by reference and must still exist then.
    auto remaining = std::make_shared<int>(int(keys.size()));
    for (const QString& key : keys) {
        m_keyring->read(key,
                        [this, key, remaining, &form, done](PasswordKeyring::Answer answer, const QString& password) {
                            noteKeyringAnswer(answer);
                            if (answer == PasswordKeyring::Answer::Done && !password.isEmpty())
                                m_keyringPasswords.insert(key, password);
                            if (--*remaining > 0)
                                return;
                            // Only a form still showing what was loaded takes the password.
                            const QString found = m_keyringPasswords.value(m_awaitedKey);
                            const bool fill = !m_awaitedKey.isEmpty() && !found.isEmpty() &&
                                              form.typedPassword().isEmpty() && form.typedAccount() == m_awaitedAccount;
                            if (fill) {
                                form.password = found;
                                form.passwordMasked = true;
                                form.passwordGrey = false;
                                form.rememberPassword = true;
                            }
                            // Cleared whether or not the form was filled, so a later readKeyring
                            // fills nothing until loadAccounts sets a new key.
                            m_awaitedKey.clear();
                            done(fill);
                        });
    }
}

bool SavedAccounts::forgetPassword(const LoginFormModel& form) {
    m_lastError.clear();
    const QString account = form.typedAccount();
    // Nothing to do, and true, while the password is to be remembered or when the account or job
    // number is empty.
    if (form.rememberPassword || account.isEmpty() || form.jobNumber.isEmpty())
        return true;
    const QString key = keyringKey(account, form.jobNumber);
    if (m_keyringState != KeyringState::Unusable) {
        m_keyringPasswords.remove(key);
        m_keyring->remove(key, [this](PasswordKeyring::Answer answer, const QString&) { noteKeyringAnswer(answer); });
    }
    // The file entry is written with an empty value, and created if it was absent.
    return writeProfileString(accountsPath(), account, key + QLatin1String("%1"), QString(), &m_lastError);
}

QString SavedAccounts::lastLoginLine(const LoginFormModel& form) {
    return lastLoginLine(form, true);
}

QString SavedAccounts::lastLoginLine(const LoginFormModel& form, bool withPassword) {
    QString line;
    // For remember on, automatic login off, account bob and job 7 this gives "10bob+7%". The
    // scrambled password follows only when remembering and withPassword are both set.
    line += form.rememberPassword ? QLatin1Char('1') : QLatin1Char('0');
    line += form.autoLogin ? QLatin1Char('1') : QLatin1Char('0');
    line += form.typedAccount() + QLatin1Char('+') + form.jobNumber + QLatin1Char('%');
    if (form.rememberPassword && withPassword)
        line += ScramblePwd(form.typedPassword());
    return line;
}

bool SavedAccounts::saveLastLogin(const LoginFormModel& form) {
    m_lastError.clear();
    // The password goes into jilu.ini only while passwordsToFiles holds. With a usable keyring the
    // field stays empty, and loadAccounts later awaits the keyring for it.
    return TextFile::writeLines(lastLoginPath(), {lastLoginLine(form, passwordsToFiles())}, &m_lastError);
}

bool SavedAccounts::deleteLastLogin() {
    m_lastError.clear();
    return TextFile::remove(lastLoginPath(), &m_lastError);
}

bool SavedAccounts::moveAccountToTop(const QString& account) {
    m_lastError.clear();
    // An empty account would match every section and only reverse the file.
    if (account.isEmpty())
        return false;
    const TextFile::ReadResult read = TextFile::read(accountsPath());
    if (!read.ok) {
        m_lastError = read.missing ? QStringLiteral("Could not reorder %1: the file is missing.")
                                         .arg(QDir::toNativeSeparators(accountsPath()))
                                   : read.error + QStringLiteral(" The accounts were not reordered.");
        return false;
    }
    // The work is done on the text; every piece keeps the bytes it was read
    // from, so nothing but the order and the dropped blank lines changes.
    GbkRawText text;
    // Every line, the last one too, is joined with CR LF into one text that keeps the bytes each
    // piece was read from.
    for (const TextFile::Line& line : read.lines) {
        text.append(line.text);
        text.append(QStringLiteral("\r\n"));
    }
    // Splitting at '[' drops the text before the first '['. Each piece containing the account
    // anywhere, matched case-sensitively, goes to the front: pieces A (matching), B and C
    // (matching) come out as C, A, B.
    QList<GbkRawText> pieces = text.split(QLatin1Char('['));
    pieces.removeFirst();
    GbkRawText result;
    for (const GbkRawText& piece : pieces) {
        GbkRawText restored = GbkRawText::fromText(QStringLiteral("["));
        restored.append(piece);
        if (piece.text().contains(account)) {
            restored.append(result);
            result = restored;
        } else {
            result.append(restored);
        }
    }
    // Lines hold no CR or LF of their own, so the line ends are exactly the
    // CR LF pairs put in above.
    QByteArray bytes;
    // Blank lines, holding only spaces or ideographic spaces (U+3000), are dropped; every kept
    // line ends in CR LF.
    for (GbkRawText line : result.split(QLatin1Char('\n'))) {
        if (line.text().endsWith(QLatin1Char('\r')))
            line = line.left(line.size() - 1);
        QString blank = line.text();
        blank.remove(QLatin1Char(' '));
        blank.remove(QChar(0x3000));
        if (!blank.isEmpty())
            bytes += line.bytes() + "\r\n";
    }
    return TextFile::writeBytes(accountsPath(), bytes, &m_lastError);
}

bool SavedAccounts::clearAccounts(LoginFormModel& form) {
    m_lastError.clear();
    form.accounts.clear();
    form.selected = -1;
    form.password.clear();
    form.rememberPassword = false;
    form.autoLogin = false;
    form.hiddenLines.clear();
    if (m_keyringState != KeyringState::Unusable) {
        // Removes from the keyring every key cached in this object or named by a loaded section
        // line, each one once.
        QStringList keys = m_keyringPasswords.keys();
        for (const IniListing::Section& section : m_listing.sections)
            for (int n = 1; n <= section.lineCount; ++n)
                keys << lineKeyringKey(m_listing.lines.value(section.headerIndex + n));
        keys.removeAll(QString());
        keys.removeDuplicates();
        for (const QString& key : keys)
            m_keyring->remove(key,
                              [this](PasswordKeyring::Answer answer, const QString&) { noteKeyringAnswer(answer); });
    }
    m_keyringPasswords.clear();
    m_listing = IniListing();
    // Both files are removed even if the first removal fails; when the accounts file fails, its
    // error is the one reported.
    QString accountsError;
    const bool accountsGone = TextFile::remove(accountsPath(), &accountsError);
    const bool lastLoginGone = TextFile::remove(lastLoginPath(), &m_lastError);
    if (!accountsGone)
        m_lastError = accountsError;
    form.showPlaceholders();
    return accountsGone && lastLoginGone;
}

} // namespace movari
