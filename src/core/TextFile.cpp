/*
 * Reads, writes and deletes the client's small GBK text files, and finds temporary files left next
 * to one by interrupted saves. read decodes the whole file and splits it into lines, keeping each
 * line's own end bytes, so bytesOf can rebuild the bytes unchanged; readLines is the text-only
 * view of read. writeLines encodes with CR LF ends and passes the bytes to writeBytes, which saves
 * through QSaveFile. Every failure goes through fail, which logs it and also hands it back when
 * the caller passed an error pointer.
 */
#include "TextFile.h"

#include "CoreLog.h"
#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/OwnerOnly.h"

namespace movari::TextFile {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void fail(QString* error, const QString& message) {
    qCWarning(lcCore).noquote() << message;
    if (error)
        *error = message;
}

QString saveFailed(const QString& path, const QString& reason) {
    return QStringLiteral("Could not save %1 (%2); the file on disk is unchanged. Free disk space or fix the "
                          "folder's permissions, then try again.")
        .arg(shown(path), reason);
}

} // namespace

ReadResult read(const QString& path) {
    ReadResult result;
    const QFileInfo info(path);
    // A dangling symlink does not exist for QFileInfo but is a symlink, so it is not reported as
    // missing; it goes on to open and comes back as a read error.
    if (!info.exists() && !info.isSymLink()) {
        result.missing = true;
        return result;
    }
    QFile file(path);
    QString reason;
    QByteArray bytes;
    if (info.isDir()) {
        reason = QStringLiteral("it is a folder");
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        bytes = file.readAll();
        // readAll can stop early on an I/O error, so the device error is checked afterwards to
        // keep a partial read from counting as ok.
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        result.reason = reason;
        result.error = QStringLiteral("Could not read %1 (%2).").arg(shown(path), reason);
        qCWarning(lcCore).noquote() << result.error;
        return result;
    }
    result.ok = true;
    const GbkRawText text = GbkRawText::fromBytes(bytes);
    const QString& chars = text.text();
    qsizetype start = 0;
    // Splits at CR LF, a lone CR or a lone LF: "a\r\nb\n" gives ("a", "\r\n") and ("b", "\n"),
    // then start reaches the size and the loop stops, so a final line end adds no empty line and
    // an empty file gives no lines.
    while (start < chars.size()) {
        qsizetype end = start;
        while (end < chars.size() && chars[end] != QLatin1Char('\r') && chars[end] != QLatin1Char('\n'))
            ++end;
        qsizetype next = end;
        if (next < chars.size()) {
            const bool crlf =
                chars[next] == QLatin1Char('\r') && next + 1 < chars.size() && chars[next + 1] == QLatin1Char('\n');
            next += crlf ? 2 : 1;
        }
        result.lines.push_back({text.mid(start, end - start), text.mid(end, next - end).bytes()});
        start = next;
    }
    return result;
}

QStringList readLines(const QString& path, bool* ok) {
    const ReadResult result = read(path);
    // ok is false both for a missing file and for a read error, and the list is then empty.
    if (ok)
        *ok = result.ok;
    QStringList lines;
    lines.reserve(result.lines.size());
    for (const Line& line : result.lines)
        lines << line.text.text();
    return lines;
}

QByteArray bytesOf(const QList<Line>& lines) {
    QByteArray bytes;
    for (const Line& line : lines)
        bytes += line.text.bytes() + line.end;
    return bytes;
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered, so a failed write is seen here and not lost in a flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(error, saveFailed(path, file.errorString()));
        return false;
    }
    // The saved file is the agent's alone, also where an older one was not.
    restrictToOwner(file);
    // After a short write or a failed flush the save is cancelled, so commit never runs and no
    // partial file replaces the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(error, saveFailed(path, reason));
        return false;
    }
    if (!file.commit()) {
        fail(error, saveFailed(path, file.errorString()));
        return false;
    }
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    // Every line, the last one included, gets CR LF, so an empty list writes an empty file.
    return writeBytes(path, toGbk(text), error);
}

bool remove(const QString& path, QString* error) {
    const QFileInfo info(path);
    // A missing path counts as already deleted, but a dangling symlink is still passed to remove.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (file.remove())
        return true;
    fail(error, QStringLiteral("Could not delete %1 (%2). Delete it by hand or fix the folder's permissions.")
                    .arg(shown(path), file.errorString()));
    return false;
}

QStringList leftoverSaveFiles(const QString& path) {
    // A save writes "NAME.XXXXXX" (six letters and digits) and renames it to
    // NAME. A name of six lower-case letters is left alone: it reads as a word
    // someone chose ("peizhi.ini.backup"), not as a temporary name.
    const QFileInfo target(path);
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    static const QRegularExpression word(QStringLiteral("^[a-z]{6}$"));
    const QString prefix = target.fileName() + QLatin1Char('.');
    QStringList found;
    const QDir dir = target.dir();
    // The six-character wildcard picks the candidates and the two patterns filter them: for
    // config.ini, config.ini.aB3xQ9 is listed, while config.ini.ab-x12 fails the first pattern.
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString tail = name.mid(prefix.size());
        if (suffix.match(tail).hasMatch() && !word.match(tail).hasMatch())
            found << dir.filePath(name);
    }
    return found;
}

} // namespace movari::TextFile
