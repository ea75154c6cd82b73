#pragma once

#include <QString>

#include <functional>

namespace movari {

// The page's maintenance requests, which the system area passes on:
// "DownloadFile", "send_error" and "Getlists".
class MaintenanceOperations {
public:
    virtual ~MaintenanceOperations() = default;
    // Downloads an address to a local file; done gets true once the file is
    // complete on disk, false when the download failed. It may run later.
    virtual void download(const QString& address, const QString& localFile, std::function<void(bool)> done) = 0;
    virtual void reportProblem(const QString& kind, const QString& file, const QString& line,
                               const QString& description) = 0;
    // Fills the login window's work-number list and password for the chosen account.
    virtual void fillChosenAccount() = 0;
};

} // namespace movari
