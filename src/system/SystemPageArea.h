#pragma once

#include "system/PageValueStore.h"
#include "system/SystemOperations.h"

#include <QUrl>

#include <functional>

namespace movari {

// The page's desktop services built so far: addresses opened in the
// desktop's browser ("openliulanqi", "openmorenliulanqi", "openieliulanqi")
// and the page's own values ("wreg", "rreg").
class SystemPageArea : public SystemOperations {
public:
    // Opens an address with the desktop's handler; true when it was handed on.
    using UrlOpener = std::function<bool(const QUrl&)>;

    SystemPageArea(QString programDir, UrlOpener opener);

    // Only http and https addresses with a host go to the browser; anything
    // else (file:, javascript:, programs, mail) is refused and logged.
    static bool isBrowsable(const QUrl& address);

    void openInBrowser(const QString& address) override;
    void openInDefaultBrowser(const QString& address) override;
    // The desktop has one outside browser: the same as the two above.
    void openInSystemBrowser(const QString& address) override;
    void writePageValue(const QString& name, const QString& value) override;
    QString readPageValue(const QString& name) override;

    PageValueStore& pageValues() { return m_values; }

private:
    bool openOutside(const QString& address);

    PageValueStore m_values;
    UrlOpener m_open;
};

} // namespace movari
