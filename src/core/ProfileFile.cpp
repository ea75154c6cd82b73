#include "ProfileFile.h"

#include "TextFile.h"

namespace movari {

namespace {

bool isHeader(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

QString headerName(const QString& trimmed) {
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// Index of the section's header line, or -1.
qsizetype findSection(const QStringList& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (isHeader(t) && headerName(t).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

bool writeProfileString(const QString& path, const QString& section, const QString& key, const QString& value) {
    QStringList lines = TextFile::readLines(path);
    const QString entry = key + QLatin1Char('=') + value;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return TextFile::writeLines(path, lines);
    }
    qsizetype lastEntry = header;
    qsizetype i = header + 1;
    for (; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (isHeader(t))
            break;
        if (!t.isEmpty())
            lastEntry = i;
        if (keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps the spelling it was first written with.
            lines[i] = keyOf(lines[i]) + QLatin1Char('=') + value;
            return TextFile::writeLines(path, lines);
        }
    }
    lines.insert(lastEntry + 1, entry);
    return TextFile::writeLines(path, lines);
}

QString readProfileString(const QString& path, const QString& section, const QString& key) {
    const QStringList lines = TextFile::readLines(path);
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return {};
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (isHeader(lines[i].trimmed()))
            break;
        if (keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1);
    }
    return {};
}

} // namespace movari
