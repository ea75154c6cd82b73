#pragma once

#include "system/SystemOperations.h"

#include <functional>

namespace movari {

// The page operations of maintenance and feedback: "DownloadFile",
// "send_error" and "Getlists". Each goes to the outlet the client gives; an
// outlet that is not set does nothing (false for the download).
class MaintenancePageArea : public SystemOperations {
public:
    struct Outlets {
        std::function<void(const QString& address, const QString& localFile, std::function<void(bool)> done)>
            download;
        std::function<void(const QString& kind, const QString& file, const QString& line, const QString& description)>
            reportProblem;
        std::function<void()> fillChosenAccount;
    };

    void setOutlets(Outlets outlets) { m_outlets = std::move(outlets); }

    void download(const QString& address, const QString& localFile, std::function<void(bool)> done) override {
        if (m_outlets.download)
            m_outlets.download(address, localFile, std::move(done));
        else if (done)
            done(false);
    }
    void reportProblem(const QString& kind, const QString& file, const QString& line,
                       const QString& description) override {
        if (m_outlets.reportProblem)
            m_outlets.reportProblem(kind, file, line, description);
    }
    void fillChosenAccount() override {
        if (m_outlets.fillChosenAccount)
            m_outlets.fillChosenAccount();
    }

private:
    Outlets m_outlets;
};

} // namespace movari
