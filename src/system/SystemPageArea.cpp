/*
 * Handles the page's requests to open addresses and to keep values. The three browser entry points
 * all go through openOutside, which checks the address with isBrowsable and then hands it to the
 * injected opener. Page values are read and written through the PageValueStore built from the
 * program directory. The download, problem-report and account-list calls pass straight on to the
 * maintenance area.
 */
#include "system/SystemPageArea.h"

#include "system/SystemLog.h"

namespace movari {

SystemPageArea::SystemPageArea(QString programDir, UrlOpener opener, MaintenanceOperations& maintenance)
    : m_values(std::move(programDir)), m_open(std::move(opener)), m_maintenance(maintenance) {}

bool SystemPageArea::isBrowsable(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

bool SystemPageArea::openOutside(const QString& address) {
    // The address is trimmed so that surrounding blanks do not spoil it, and parsed strictly so
    // that a malformed address comes out invalid and is refused.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isBrowsable(url)) {
        // Only the first 200 characters of the refused text are logged, so a very long input
        // cannot flood the log.
        qCWarning(lcSystem).noquote() << "refused to open outside the client (not an http or https address):"
                                      << address.left(200);
        return false;
    }
    // An empty opener counts as a failure, the same as an opener that returns false.
    if (!m_open || !m_open(url)) {
        qCWarning(lcSystem).noquote() << "the desktop's browser did not take" << url.toString();
        return false;
    }
    return true;
}

void SystemPageArea::openInBrowser(const QString& address) {
    openOutside(address);
}

void SystemPageArea::openInDefaultBrowser(const QString& address) {
    openOutside(address);
}

void SystemPageArea::openInSystemBrowser(const QString& address) {
    openOutside(address);
}

void SystemPageArea::writePageValue(const QString& name, const QString& value) {
    m_values.write(name, value);
}

QString SystemPageArea::readPageValue(const QString& name) {
    return m_values.read(name);
}

} // namespace movari
