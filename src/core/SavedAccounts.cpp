#include "SavedAccounts.h"

#include "PasswordScrambler.h"
#include "ProfileFile.h"
#include "ProgramDirectory.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace movari {

namespace {

bool isHeaderLine(const QString& line) {
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

QString withoutBrackets(QString text) {
    text.remove(QLatin1Char('['));
    text.remove(QLatin1Char(']'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.trimmed();
}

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

void showJobNumber(LoginFormModel& form, const QString& job) {
    if (!form.jobNumbers.contains(job))
        form.jobNumbers << job;
    form.jobNumber = job;
}

} // namespace

SavedAccounts::SavedAccounts(QString dir) : m_dir(std::move(dir)) {}

QString SavedAccounts::accountsPath() const {
    return programFile(m_dir, QStringLiteral("\\movari.ini"));
}

QString SavedAccounts::lastLoginPath() const {
    return programFile(m_dir, QStringLiteral("\\jilu.ini"));
}

IniListing SavedAccounts::readListing(const QString& file) {
    IniListing listing;
    if (!QFileInfo::exists(file)) {
        QFile create(file);
        (void)create.open(QIODevice::WriteOnly);
        return listing;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        listing.lineCount = -1;
        listing.errorText = QStringLiteral("Error %1 (%2) occurred while reading %3 from disk.")
                                .arg(int(in.error()))
                                .arg(in.errorString(), file);
        listing.errorTitle = QStringLiteral(".Ini Error in Procedure 'LoadIniFile'");
        return listing;
    }
    in.close();
    const QStringList raw = TextFile::readLines(file);
    for (const QString& line : raw) {
        // Leading blanks go; trailing ones stay, because a scrambled password
        // may end in a space (code 32).
        const QString kept = withoutLeadingBlanks(line);
        const QString trimmed = kept.trimmed();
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
    if (!QFileInfo::exists(accountsPath())) {
        saveAccount(form);
        return false;
    }
    m_listing = readListing(accountsPath());
    if (m_listing.lineCount < 0)
        return false;
    for (int i = 0; i < m_listing.sections.size(); ++i) {
        const QString name = withoutBrackets(m_listing.sections[i].header);
        if (name.isEmpty())
            continue;
        form.accounts << name;
        form.selected = int(form.accounts.size() - 1);
        fillFormFromEntry(form, form.selected);
    }

    bool ok = false;
    const QStringList lastLines = TextFile::readLines(lastLoginPath(), &ok);
    if (!ok || lastLines.isEmpty())
        return false;
    const QString line = withoutLeadingBlanks(lastLines.first());
    if (line.trimmed().isEmpty())
        return false;

    // The line is flags, account, "+", job number, "%", scrambled password.
    // The separating "+" is the last one before the first "%", so an account
    // or a scrambled password holding "+" (or a password holding "%") is read
    // back whole.
    const qsizetype percent = line.indexOf(QLatin1Char('%'));
    const qsizetype plus = percent >= 0 ? line.lastIndexOf(QLatin1Char('+'), percent) : line.indexOf(QLatin1Char('+'));
    const QString head = plus >= 0 ? line.left(plus) : line;
    if (plus >= 0 && percent > plus) {
        form.password = UnscramblePwd(line.mid(percent + 1));
        form.passwordMasked = true;
        form.passwordGrey = false;
        form.account = head.mid(2);
        form.accountGrey = false;
    }
    if (head.trimmed().isEmpty()) {
        form.rememberPassword = false;
        form.autoLogin = false;
    } else {
        form.rememberPassword = head.at(0) == QLatin1Char('1');
        form.autoLogin = head.size() > 1 && head.at(1) == QLatin1Char('1');
    }
    form.autoLoginActive = form.autoLogin;
    form.autoLoginMenu = form.autoLogin;
    return form.autoLogin;
}

void SavedAccounts::fillFormFromEntry(LoginFormModel& form, int index) {
    fillFromSection(form, index, false);
}

void SavedAccounts::fillFormFromFullList(LoginFormModel& form, int index) {
    form.jobNumbers.clear();
    fillFromSection(form, index, true);
}

QChar SavedAccounts::lastLoginRememberFlag() const {
    const QStringList lines = TextFile::readLines(lastLoginPath());
    if (lines.isEmpty() || lines.first().isEmpty())
        return QLatin1Char('0');
    return lines.first().at(0);
}

void SavedAccounts::fillFromSection(LoginFormModel& form, int index, bool plusLayout) {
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
    for (int n = 1; n <= section.lineCount; ++n) {
        const QString line = m_listing.lines.value(section.headerIndex + n);
        form.hiddenLines << line;
        if (line.isEmpty())
            continue;
        password = UnscramblePwd(afterFirst(line, valueSep));
        const QString key = beforeFirst(line, valueSep);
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

void SavedAccounts::saveAccount(LoginFormModel& form) {
    const QString account = form.typedAccount();
    const QString password = form.typedPassword();
    if (account.isEmpty() || password.isEmpty())
        return;
    const QString key = account + QLatin1Char('*') + form.jobNumber + QLatin1String("%1");
    const QString value = form.rememberPassword ? ScramblePwd(password) : QString();
    writeProfileString(accountsPath(), account, key, value);
    if (!form.accounts.contains(account))
        form.accounts << account;
}

void SavedAccounts::forgetPassword(const LoginFormModel& form) {
    const QString account = form.typedAccount();
    if (form.rememberPassword || account.isEmpty() || form.jobNumber.isEmpty())
        return;
    writeProfileString(accountsPath(), account, account + QLatin1Char('*') + form.jobNumber + QLatin1String("%1"),
                       QString());
}

QString SavedAccounts::lastLoginLine(const LoginFormModel& form) {
    QString line;
    line += form.rememberPassword ? QLatin1Char('1') : QLatin1Char('0');
    line += form.autoLogin ? QLatin1Char('1') : QLatin1Char('0');
    line += form.typedAccount() + QLatin1Char('+') + form.jobNumber + QLatin1Char('%');
    if (form.rememberPassword)
        line += ScramblePwd(form.typedPassword());
    return line;
}

bool SavedAccounts::saveLastLogin(const LoginFormModel& form) {
    return TextFile::writeLines(lastLoginPath(), {lastLoginLine(form)});
}

void SavedAccounts::deleteLastLogin() {
    QFile::remove(lastLoginPath());
}

bool SavedAccounts::moveAccountToTop(const QString& account) {
    // An empty account would match every section and only reverse the file.
    if (account.isEmpty())
        return false;
    bool ok = false;
    const QStringList lines = TextFile::readLines(accountsPath(), &ok);
    if (!ok)
        return false;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    QStringList pieces = text.split(QLatin1Char('['));
    pieces.removeFirst();
    QString result;
    for (const QString& piece : pieces) {
        const QString restored = QLatin1Char('[') + piece;
        if (piece.contains(account))
            result = restored + result;
        else
            result += restored;
    }
    QStringList kept;
    for (const QString& line : result.split(QLatin1String("\r\n"))) {
        QString blank = line;
        blank.remove(QLatin1Char(' '));
        blank.remove(QChar(0x3000));
        if (!blank.isEmpty())
            kept << line;
    }
    return TextFile::writeLines(accountsPath(), kept);
}

void SavedAccounts::clearAccounts(LoginFormModel& form) {
    form.autoLoginMenu = false;
    form.autoLoginActive = false;
    form.accounts.clear();
    form.selected = -1;
    form.password.clear();
    form.rememberPassword = false;
    form.autoLogin = false;
    form.hiddenLines.clear();
    m_listing = IniListing();
    QFile::remove(accountsPath());
    QFile::remove(lastLoginPath());
    form.showPlaceholders();
}

} // namespace movari
