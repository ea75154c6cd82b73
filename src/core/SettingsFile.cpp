#include "SettingsFile.h"

#include "CoreLog.h"
#include "GbkRawText.h"
#include "ProgramDirectory.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace movari {

namespace {

// The part of the line that a write of the key replaces, and its new text.
struct ValueEdit {
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;
};

// Where the key starts as a whole key of the line: at its start or after a
// comma, and followed by its colon; -1 when it is not there.
qsizetype keyAt(const QString& line, const QString& key) {
    if (key.isEmpty())
        return -1;
    for (qsizetype at = line.indexOf(key); at >= 0; at = line.indexOf(key, at + 1)) {
        const qsizetype end = at + key.size();
        if ((at == 0 || line[at - 1] == QLatin1Char(',')) && end < line.size() && line[end] == QLatin1Char(':'))
            return at;
    }
    return -1;
}

ValueEdit editFor(const QString& line, const QString& key, const QString& value) {
    const qsizetype at = keyAt(line, key);
    if (at < 0)
        return {line.size(), 0, key + QLatin1Char(':') + value + QLatin1Char(',')};
    // The prefix runs up to and including the character after the key (its colon).
    const qsizetype prefixLength = qMin(at + key.size() + 1, line.size());
    // The old value goes up to its comma: one character in every file the
    // client writes; an empty or longer hand-edited value is replaced whole, so
    // the line stays well formed.
    const qsizetype comma = line.indexOf(QLatin1Char(','), prefixLength);
    const qsizetype restStart = qMin(comma >= 0 ? comma : prefixLength + 1, line.size());
    return {prefixLength, qMax<qsizetype>(0, restStart - prefixLength), value};
}

GbkRawText joined(const QList<TextFile::Line>& lines) {
    GbkRawText text;
    for (const TextFile::Line& line : lines)
        text.append(line.text);
    return text;
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

SettingsFile SettingsFile::inProgramDirectory(const QString& dir) {
    return SettingsFile(programFile(dir, QStringLiteral("\\peizhi.ini")));
}

bool SettingsFile::exists() const {
    return QFile::exists(m_path);
}

QString SettingsFile::joinedText(bool* ok) const {
    const TextFile::ReadResult read = TextFile::read(m_path);
    m_lastError = read.error;
    if (ok)
        *ok = read.ok;
    return joined(read.lines).text();
}

bool SettingsFile::canSet(const QString& line, const QString& key) {
    const qsizetype at = keyAt(line, key);
    // A key that is there is edited in place, up to the comma that ends its value.
    if (at >= 0)
        return line.indexOf(QLatin1Char(','), at + key.size()) >= 0;
    // A missing one is added at the end, after the comma that ends the last entry.
    return !key.isEmpty() && (line.isEmpty() || line.endsWith(QLatin1Char(',')));
}

QString SettingsFile::valueIn(const QString& line, const QString& key) {
    const qsizetype at = keyAt(line, key);
    if (at < 0)
        return {};
    const QStringView rest = QStringView(line).mid(at);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (colon < 0 || comma < 0 || comma < colon)
        return {};
    return rest.mid(colon + 1, comma - colon - 1).toString();
}

QString SettingsFile::withValue(const QString& line, const QString& key, const QString& value) {
    const ValueEdit edit = editFor(line, key, value);
    return line.left(edit.position) + edit.text + line.mid(edit.position + edit.length);
}

QString SettingsFile::value(const QString& key) const {
    return valueIn(joinedText(), key);
}

bool SettingsFile::setValue(const QString& key, const QString& value) {
    const TextFile::ReadResult read = TextFile::read(m_path);
    if (!read.ok) {
        // An unreadable file was logged by the reader; a missing one is logged here.
        if (read.missing) {
            m_lastError = QStringLiteral("Could not save %1: the file is missing; restart the client to create it "
                                         "with the default settings.")
                              .arg(QDir::toNativeSeparators(m_path));
            qCWarning(lcCore).noquote() << m_lastError;
        } else {
            m_lastError = read.error + QStringLiteral(" The setting was not saved; repair or remove the file.");
        }
        return false;
    }
    const GbkRawText line = joined(read.lines);
    // A line cut short or damaged cannot be edited safely: a write there
    // would join the new entry to a broken one and set nothing.
    if (!canSet(line.text(), key)) {
        m_lastError = QStringLiteral("%1 is not a sound settings line (cut short or damaged); the setting was not "
                                     "saved. Reset the settings to repair it.")
                          .arg(QDir::toNativeSeparators(m_path));
        qCWarning(lcCore).noquote() << m_lastError;
        return false;
    }
    const ValueEdit edit = editFor(line.text(), key, value);
    GbkRawText written = line.replaced(edit.position, edit.length, edit.text);
    written.append(QStringLiteral("\r\n"));
    m_lastError.clear();
    return TextFile::writeBytes(m_path, written.bytes(), &m_lastError);
}

bool SettingsFile::writeDefaultLine() {
    m_lastError.clear();
    return TextFile::writeLines(m_path, {DefaultLine}, &m_lastError);
}

SettingsFile::Condition SettingsFile::inspect() const {
    const QFileInfo info(m_path);
    if (info.isDir())
        return Condition::Folder;
    const TextFile::ReadResult read = TextFile::read(m_path);
    m_lastError = read.error;
    if (read.missing)
        return Condition::Missing;
    if (!read.ok)
        return Condition::Unreadable;
    const QString line = joined(read.lines).text();
    if (line.isEmpty())
        return Condition::Empty;
    if (!valueIn(line, QStringLiteral("ms")).isEmpty())
        return Condition::Usable;
    static const QRegularExpression olderLine(
        QStringLiteral("^((autoys|OnTop|ShowMessage|HOOKS|AutoHide|ckdx|kjqd):[0-9],)+$"));
    return olderLine.match(line).hasMatch() ? Condition::OlderLine : Condition::Garbled;
}

bool SettingsFile::setAside(bool renameInsteadOfCopy) {
    const QString aside = setAsidePath();
    m_lastError.clear();
    if (!TextFile::remove(aside, &m_lastError))
        return false;
    QFile file(m_path);
    const bool done = renameInsteadOfCopy ? file.rename(aside) : file.copy(aside);
    if (done)
        return true;
    m_lastError = QStringLiteral("Could not keep %1 as %2 (%3).")
                      .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside), file.errorString());
    qCWarning(lcCore).noquote() << m_lastError;
    return false;
}

} // namespace movari
