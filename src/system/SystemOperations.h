#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace movari {

// Desktop services the console page asks for: outside browsers, values kept
// for the page, downloads, problem reports and the saved-account list
// ("openliulanqi", "openmorenliulanqi", "openieliulanqi", "wreg", "rreg",
// "DownloadFile", "send_error", "Getlists").
class SystemOperations {
public:
    virtual ~SystemOperations() = default;
    virtual void openInBrowser(const QString& address) = 0;
    virtual void openInDefaultBrowser(const QString& address) = 0;
    virtual void openInSystemBrowser(const QString& address) = 0;
    virtual void reportProblem(const QString& kind, const QString& file, const QString& line,
                               const QString& description) = 0;
    // A value kept under the client's own key for the page; read back with its spaces removed.
    virtual void writePageValue(const QString& name, const QString& value) = 0;
    virtual QString readPageValue(const QString& name) = 0;
    // Downloads an address to a local file; done gets true once the file is
    // complete on disk, false when the download failed. It may run later, on
    // the calling thread.
    virtual void download(const QString& address, const QString& localFile, std::function<void(bool)> done) = 0;
    // Fills the login window's work-number list and password for the chosen account.
    virtual void fillChosenAccount() = 0;
};

} // namespace movari
