#include "SettingsFile.h"

#include "ProgramDirectory.h"
#include "TextFile.h"

#include <QFile>

namespace movari {

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

SettingsFile SettingsFile::inProgramDirectory(const QString& dir) {
    return SettingsFile(programFile(dir, QStringLiteral("\\peizhi.ini")));
}

bool SettingsFile::exists() const {
    return QFile::exists(m_path);
}

QString SettingsFile::joinedText(bool* ok) const {
    return TextFile::readLines(m_path, ok).join(QString());
}

QString SettingsFile::valueIn(const QString& line, const QString& key) {
    if (key.isEmpty())
        return {};
    const qsizetype at = line.indexOf(key);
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
    const qsizetype at = key.isEmpty() ? -1 : line.indexOf(key);
    if (at < 0)
        return line + key + QLatin1Char(':') + value + QLatin1Char(',');
    // The prefix runs up to and including the character after the key (its colon).
    const qsizetype prefixLength = at + key.size() + 1;
    QString result = line.left(prefixLength) + value;
    // Drop the old value up to its comma: one character in every file the
    // client writes; an empty or longer hand-edited value is replaced whole, so
    // the line stays well formed.
    const qsizetype comma = line.indexOf(QLatin1Char(','), prefixLength);
    const qsizetype restStart = comma >= 0 ? comma : prefixLength + 1;
    result += line.mid(restStart);
    return result;
}

QString SettingsFile::value(const QString& key) const {
    return valueIn(joinedText(), key);
}

bool SettingsFile::setValue(const QString& key, const QString& value) {
    bool ok = false;
    const QString line = joinedText(&ok);
    if (!ok)
        return false;
    return TextFile::writeLines(m_path, {withValue(line, key, value)});
}

bool SettingsFile::writeDefaultLine() {
    return TextFile::writeLines(m_path, {DefaultLine});
}

} // namespace movari
