#pragma once

// Certificates the agent chose to trust for a host, kept by fingerprint in the
// program directory ("trusted-certificates.txt", one "host sha256" line each,
// the owner's alone). A host whose certificate changes is asked about again.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace movari {

// What the agent is shown about a certificate the engine refused, in Chinese.
struct CertificateQuestion {
    QString host;
    QString issuer;
    QString subject;
    QString validFrom; // "yyyy-MM-dd HH:mm" (UTC)
    QString validUntil;
    QString reason;    // the engine's description of the error
    QString fingerprint; // SHA-256 of the server's certificate, hex with colons
    bool changed = false; // the agent trusted another certificate for this host before

    // The whole text of the question.
    QString text() const;
};

class CertificateTrust {
public:
    static inline const QString FileName = QStringLiteral("trusted-certificates.txt");

    explicit CertificateTrust(QString programDir);

    enum class Decision { Trusted, Ask, AskChanged };
    Decision decide(const QString& host, const QSslCertificate& certificate) const;
    // Keeps the certificate as trusted for the host (replacing an older one); false when the file cannot be written.
    bool trust(const QString& host, const QSslCertificate& certificate);

    static QString fingerprint(const QSslCertificate& certificate);
    static CertificateQuestion question(const QString& host, const QList<QSslCertificate>& chain, const QString& reason,
                                        bool changed);

private:
    QList<std::pair<QString, QString>> read() const;
    QString m_path;
};

} // namespace movari
