/*
 * Changes or reads one key of an INI-style file. The file is held as a list of lines, and each
 * line keeps the GBK bytes it was read from and its own line end. The writer reads the whole file
 * through TextFile, finds the section header and then the key inside that section, edits or
 * inserts one line, and writes all lines back through TextFile::writeBytes. The reader walks the
 * same lines without writing. A section runs from its header to the next header line.
 */
#include "ProfileFile.h"

#include "TextFile.h"

namespace movari {

namespace {

using TextFile::Line;

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// A header is any trimmed line that begins with '[' and holds a ']' somewhere; text after the ']'
// is ignored.
bool isHeader(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

// The name between '[' and the first ']', trimmed: "[ Main ]x" gives "Main".
QString headerName(const QString& trimmed) {
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// Index of the section's header line, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].text.text().trimmed();
        if (isHeader(t) && headerName(t).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Line newLine(const QString& text) {
    return {GbkRawText::fromText(text), LineEnd};
}

// Inserts a line before index at; a last line without a line end gets one first.
void insertLine(QList<Line>& lines, qsizetype at, const QString& text) {
    if (at > 0 && lines[at - 1].end.isEmpty())
        lines[at - 1].end = LineEnd;
    lines.insert(at, newLine(text));
}

} // namespace

bool writeProfileString(const QString& path, const QString& section, const QString& key, const QString& value,
                        QString* error) {
    TextFile::ReadResult read = TextFile::read(path);
    // A missing file counts as empty and is created by the write. Any other read failure stops
    // before writing, so the unreadable file is left as it was.
    if (!read.ok && !read.missing) {
        if (error)
            *error = read.error + QStringLiteral(" Nothing was saved; repair or remove the file.");
        return false;
    }
    QList<Line>& lines = read.lines;
    const QString entry = key + QLatin1Char('=') + value;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        insertLine(lines, lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(lines, lines.size(), entry);
        return TextFile::writeBytes(path, TextFile::bytesOf(lines), error);
    }
    // lastEntry follows the last non-blank line of the section, so a new key goes there and the
    // blank lines before the next section stay after it. With "[a]", "x=1", "", "[b]" and a new
    // key y, the lines become "[a]", "x=1", "y=…", "", "[b]".
    qsizetype lastEntry = header;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QString& text = lines[i].text.text();
        const QString t = text.trimmed();
        if (isHeader(t))
            break;
        if (!t.isEmpty())
            lastEntry = i;
        if (keyOf(text).compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps the spelling it was first written with: everything up
            // to and including "=" stays as it was, only the value is new.
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            lines[i].text = lines[i].text.replaced(eq + 1, text.size() - eq - 1, value);
            return TextFile::writeBytes(path, TextFile::bytesOf(lines), error);
        }
    }
    insertLine(lines, lastEntry + 1, entry);
    return TextFile::writeBytes(path, TextFile::bytesOf(lines), error);
}

QString readProfileString(const QString& path, const QString& section, const QString& key) {
    const TextFile::ReadResult read = TextFile::read(path);
    const qsizetype header = findSection(read.lines, section);
    if (header < 0)
        return {};
    for (qsizetype i = header + 1; i < read.lines.size(); ++i) {
        const QString& text = read.lines[i].text.text();
        if (isHeader(text.trimmed()))
            break;
        if (keyOf(text).compare(key, Qt::CaseInsensitive) == 0)
            return text.mid(text.indexOf(QLatin1Char('=')) + 1);
    }
    return {};
}

} // namespace movari
