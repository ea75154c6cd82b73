#pragma once

#include "core/ServiceConfig.h"
#include "signin/view/LoginView.h"
#include "system/Feedback.h"
#include "system/Maintenance.h"
#include "system/PageDownloads.h"
#include "system/MaintenanceOperations.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace movari {

class AutoLogin;
class CacheCleanPopup;
class FeedbackWindow;
class MessagePresenter;
class SavedAccounts;
class Settings;
class SignIn;
class TimerSource;
class WebEngineBrowser;
struct LoginFormModel;

// Maintenance and problem reports: the login window's settings commands
// ("清空历史记录", "在线升级", "清理缓存", "还原默认配置"), the page's
// downloads, "send_error" and account list, the tray's "问题反馈", and the
// start of an accepted upgrade. Owns its windows and hidden browsers, each
// built the first time it is needed.
class MaintenanceDesk final : public QObject, public MaintenanceOperations {
    Q_OBJECT
public:
    struct Parts {
        QString programDir;
        const ServiceConfig& config;
        double dpi;
        TimerSource& timers;
        MessagePresenter& messages;
        QWidget& mainWindow;
        LoginView& loginView;
        LoginFormModel& form;
        SavedAccounts& accounts;
        AutoLogin& autoLogin;
        Settings& settings;
        SignIn& signIn;
    };
    explicit MaintenanceDesk(Parts parts, QObject* parent = nullptr);
    ~MaintenanceDesk() override;

    // What the login window's settings menu chose.
    void run(LoginView::SettingsCommand command);
    // "问题反馈" from the tray: only once signed in.
    void feedbackFromTray();
    // Starts an accepted upgrade (the updater, else the address in the desktop's browser); upgradeStarted follows.
    void startUpgrade(const QString& upgradeAddress);
    // startProgram and openAddress replace the process start and the desktop in tests.
    void setUpgradeStarters(std::function<bool(const QString&)> startProgram,
                            std::function<bool(const QString&)> openAddress);

    // The page's maintenance operations.
    void download(const QString& address, const QString& localFile, std::function<void(bool)> done) override;
    void reportProblem(const QString& kind, const QString& file, const QString& line,
                       const QString& description) override;
    void fillChosenAccount() override;

    // Each null until first used.
    UpgradeCheck* upgradeCheck() const { return m_upgradeCheck.get(); }
    CacheCleanPopup* cacheCleanPopup() const { return m_cachePopup.get(); }
    FeedbackWindow* feedbackWindow() const { return m_feedbackWindow.get(); }

Q_SIGNALS:
    // The upgrade has been handed over: the client should end.
    void upgradeStarted();
    // A file could not be written; the text says which and why.
    void saveFailed(const QString& message);

private:
    void clearAllRecords();
    void checkForUpgrade();
    void cleanBrowserCache();

    Parts m_parts;
    PageDownloads m_pageDownloads;
    std::function<bool(const QString&)> m_startProgram;
    std::function<bool(const QString&)> m_openAddress;
    std::unique_ptr<UpgradeCheck> m_upgradeCheck;
    std::unique_ptr<WebEngineBrowser> m_versionBrowser; // the notice page of "在线升级"
    std::unique_ptr<CacheCleanCountdown> m_cacheCountdown;
    std::unique_ptr<CacheCleanPopup> m_cachePopup;
    ProblemReportPage m_reportPage;
    std::unique_ptr<WebEngineBrowser> m_reportBrowser;
    std::unique_ptr<FeedbackWindow> m_feedbackWindow;
};

} // namespace movari
