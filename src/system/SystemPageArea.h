#pragma once

#include "system/MaintenanceOperations.h"
#include "system/PageValueStore.h"
#include "system/SystemOperations.h"

#include <QUrl>

#include <functional>

namespace movari {

// The page's desktop services: addresses opened in the desktop's browser
// ("openliulanqi", "openmorenliulanqi", "openieliulanqi") and the page's own
// values ("wreg", "rreg"); downloads, problem reports and the account list go
// on to the maintenance area.
class SystemPageArea : public SystemOperations {
public:
    // Opens an address with the desktop's handler; true when it was handed on.
    using UrlOpener = std::function<bool(const QUrl&)>;

    SystemPageArea(QString programDir, UrlOpener opener, MaintenanceOperations& maintenance);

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

    // "DownloadFile", "send_error" and "Getlists" go to the maintenance area.
    void download(const QString& address, const QString& localFile, std::function<void(bool)> done) override {
        m_maintenance.download(address, localFile, std::move(done));
    }
    void reportProblem(const QString& kind, const QString& file, const QString& line,
                       const QString& description) override {
        m_maintenance.reportProblem(kind, file, line, description);
    }
    void fillChosenAccount() override { m_maintenance.fillChosenAccount(); }

private:
    bool openOutside(const QString& address);

    PageValueStore m_values;
    UrlOpener m_open;
    MaintenanceOperations& m_maintenance;
};

} // namespace movari
