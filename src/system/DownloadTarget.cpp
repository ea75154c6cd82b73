/*
 * Turns a file name from the console page into a path inside the downloads folder, and finds a
 * name beside it that no file holds yet. resolve refuses empty names, control characters, a
 * leading separator, any colon and segments made only of dots and blanks. It then joins the kept
 * segments onto the cleaned absolute folder and checks the prefix once more. freeName works on
 * whatever path it gets and does not check the folder itself.
 */
#include "DownloadTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace movari::DownloadTarget {

QString folder(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("downloads"));
}

QString resolve(const QString& downloadsDir, const QString& requested, QString* why) {
    // Every refusal goes through here: it fills why when the caller passed one and returns an
    // empty string, which callers test with isEmpty().
    const auto refuse = [why](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QString();
    };
    if (requested.trimmed().isEmpty())
        return refuse("no file name");
    for (const QChar c : requested) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refuse("control character in the name");
    }
    // Both separators count, so a name cannot hide a "..\" from one of them.
    if (requested.startsWith(QLatin1Char('/')) || requested.startsWith(QLatin1Char('\\')))
        return refuse("absolute path");
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // A colon anywhere is refused, so a stream name such as "a.txt:x" is turned away just like
    // "C:\x".
    if (drive.match(requested).hasMatch() || requested.contains(QLatin1Char(':')))
        return refuse("drive letter or stream name");
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Splitting on both separators and skipping empty parts folds "a//b" and "a\/b" into "a" and
    // "b", and a trailing separator adds no segment.
    const QStringList parts = requested.split(separators, Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& part : parts) {
        // "..", "." and names of dots and blanks only ("...", ". ."), which some
        // systems shorten to "." or "..".
        QString bare = part;
        // For example, "..." and ". ." are empty once dots and blanks are removed, so they are
        // refused, while "a.b" leaves "ab" and is kept.
        bare.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
        if (bare.isEmpty())
            return refuse("'.' or '..' in the path");
        kept << part;
    }
    if (kept.isEmpty())
        return refuse("no file name");
    const QString base = QDir::cleanPath(QDir(downloadsDir).absolutePath());
    // For example, base "/opt/m/downloads" and the name "sub\b.txt" give
    // "/opt/m/downloads/sub/b.txt".
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + kept.join(QLatin1Char('/')));
    // What is left of the checks above: the result must lie below the folder.
    if (!path.startsWith(base + QLatin1Char('/')))
        return refuse("outside the downloads folder");
    return path;
}

QString freeName(const QString& path) {
    // A dangling symbolic link makes exists() false, so isSymLink also counts it as taken and it
    // is never written through.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo info(path);
    const QString dir = info.path();
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The loop runs until it finds a free name. For "/d/report.tar.gz" the stem is "report.tar"
    // and the suffix "gz", so the first candidate is "/d/report.tar (1).gz"; a name without a
    // suffix gets no dot.
    for (int n = 1;; ++n) {
        const QString candidate = dir + QLatin1Char('/') + stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

} // namespace movari::DownloadTarget
