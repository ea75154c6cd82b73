#include "QtDesktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace movari {

QString QtDesktop::chooseFile() {
    return QFileDialog::getOpenFileName(m_parent);
}

bool QtDesktop::isOpenable(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool QtDesktop::openUrl(const QString& url) {
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

} // namespace movari
