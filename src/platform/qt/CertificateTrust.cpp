/*
 * Decides whether a host's certificate was trusted before by comparing its SHA-256 fingerprint
 * with the "host fingerprint" lines of a file in the program directory, records new trust by
 * rewriting that file, and builds the question text shown to the agent. read parses the file
 * afresh for every decide and trust, so the only state kept is the path. trust keeps at most one
 * line per host: recording a certificate drops that host's earlier lines.
 */
#include "platform/qt/CertificateTrust.h"

#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace movari {

namespace {

// Joins every value of the field with ", ". For example, common name "srv" and organisation "Ops"
// give "srv (Ops)"; with only "Ops" the result is "Ops"; when neither is present it is the unknown
// placeholder.
QString names(const QSslCertificate& certificate, bool issuer) {
    const auto pick = [&](QSslCertificate::SubjectInfo info) {
        return (issuer ? certificate.issuerInfo(info) : certificate.subjectInfo(info)).join(QStringLiteral(", "));
    };
    QString name = pick(QSslCertificate::CommonName);
    const QString organisation = pick(QSslCertificate::Organization);
    if (!organisation.isEmpty() && organisation != name)
        name = name.isEmpty() ? organisation : name + QStringLiteral(" (") + organisation + QLatin1Char(')');
    return name.isEmpty() ? QStringLiteral("(未知)") : name;
}

// An invalid time gives the placeholder. A valid one is shown in UTC to the minute, so two
// certificates differing only in seconds read the same.
QString when(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC")
                          : QStringLiteral("(未知)");
}

} // namespace

QString CertificateQuestion::text() const {
    // changed picks the opening sentence: a replaced certificate or an untrusted one.
    QString t = changed ? QStringLiteral("网站 %1 的证书与您以前信任的证书不同。\n\n").arg(host)
                        : QStringLiteral("网站 %1 的证书不受信任。\n\n").arg(host);
    // The multi-argument arg fills %1 to %6 in one pass, so a "%2" inside the engine's reason or a
    // certificate name is not expanded again.
    t += QStringLiteral("原因：%1\n颁发给：%2\n颁发者：%3\n有效期：%4 至 %5\n指纹(SHA-256)：%6\n\n"
                        "只有在您确认这是贵公司自己的服务器时才信任它。是否信任此证书并继续？")
             .arg(reason, subject, issuer, validFrom, validUntil, fingerprint);
    return t;
}

// Only the path is fixed here; the file need not exist yet.
CertificateTrust::CertificateTrust(QString programDir) : m_path(QDir(programDir).filePath(FileName)) {}

QString CertificateTrust::fingerprint(const QSslCertificate& certificate) {
    // Hex pairs joined by ':' in upper case, the same case read gives the stored prints, so
    // comparison ignores the case written in the file.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':')).toUpper();
}

QList<std::pair<QString, QString>> CertificateTrust::read() const {
    QList<std::pair<QString, QString>> entries;
    QFile file(m_path);
    // A missing or unreadable file means no entries, so every host is asked about.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        // A line must be exactly two non-empty fields split on single spaces; extra fields, a
        // double space or a blank line are skipped. Hosts are lowercased so lookups ignore case.
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
            entries.append({QString::fromUtf8(parts[0]).toLower(), QString::fromLatin1(parts[1]).toUpper()});
    }
    return entries;
}

CertificateTrust::Decision CertificateTrust::decide(const QString& host, const QSslCertificate& certificate) const {
    // A null certificate is never trusted and never counts as changed.
    if (certificate.isNull())
        return Decision::Ask;
    const QString wanted = fingerprint(certificate);
    bool known = false;
    // A matching line wins even when other lines for the host differ; only non-matching lines for
    // the host give AskChanged.
    for (const auto& [h, print] : read()) {
        if (h != host.toLower())
            continue;
        if (print == wanted)
            return Decision::Trusted;
        known = true;
    }
    return known ? Decision::AskChanged : Decision::Ask;
}

bool CertificateTrust::trust(const QString& host, const QSslCertificate& certificate) {
    // An empty host or one containing a space could not be read back from the line format, so it
    // is refused.
    if (certificate.isNull() || host.isEmpty() || host.contains(QLatin1Char(' ')))
        return false;
    QByteArray text;
    // Keeps every other host's lines and drops this host's older ones before the new line is
    // appended.
    for (const auto& [h, print] : read())
        if (h != host.toLower())
            text += h.toUtf8() + ' ' + print.toLatin1() + '\n';
    text += host.toLower().toUtf8() + ' ' + fingerprint(certificate).toLatin1() + '\n';
    // QSaveFile replaces the file only on commit; any failure before that leaves the previous file
    // unchanged. restrictToOwner runs before content is written.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !restrictToOwner(file) || file.write(text) != text.size())
        return false;
    return file.commit();
}

CertificateQuestion CertificateTrust::question(const QString& host, const QList<QSslCertificate>& chain,
                                               const QString& reason, bool changed) {
    CertificateQuestion q;
    q.host = host;
    q.reason = reason.isEmpty() ? QStringLiteral("(未说明)") : reason;
    q.changed = changed;
    // Without a chain every certificate field gets the placeholder, while host, reason and changed
    // stay filled.
    if (chain.isEmpty()) {
        q.issuer = q.subject = q.validFrom = q.validUntil = q.fingerprint = QStringLiteral("(未知)");
        return q;
    }
    // Only the first certificate of the chain, the server's own, is described; issuers further up
    // are not shown.
    const QSslCertificate& leaf = chain.first();
    q.subject = names(leaf, false);
    q.issuer = names(leaf, true);
    q.validFrom = when(leaf.effectiveDate());
    q.validUntil = when(leaf.expiryDate());
    q.fingerprint = fingerprint(leaf);
    return q;
}

} // namespace movari
