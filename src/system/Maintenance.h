#pragma once

// The login window's maintenance commands without their windows: the online
// version check, starting an upgrade, and the countdown shown while the
// browser cache is cleaned.

#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace movari {

class Browser;

// "在线升级": loads the login server's notice page "/ad.jsp" and compares its
// ad.last_version with the client's own version, reading the page every 100 ms
// once it has loaded. An empty last_version decides nothing: the check goes on
// reading. The check ends with newerVersion or upToDate, or with failed when
// the page does not load.
class UpgradeCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 100;
    static inline const QString NoticePage = QStringLiteral("/ad.jsp");
    static inline const QString UpgradeQuestion = QStringLiteral("有最新版本,是否升级？");

    UpgradeCheck(QString ownVersion, TimerSource& timers, QObject* parent = nullptr);

    // Sends browser to loginServer + "/ad.jsp" and starts reading. A check
    // that is running starts over.
    void start(Browser* browser, const QString& loginServer);
    void stop();
    bool running() const;

    // "您当前已经是最新版本！版本号 v" + version
    static QString upToDateText(const QString& version);

Q_SIGNALS:
    void newerVersion(const QString& version, const QString& upgradeAddress);
    void upToDate(const QString& version);
    void failed();

private:
    void poll();

    QString m_ownVersion;
    std::unique_ptr<ManagedTimer> m_timer;
    QPointer<Browser> m_browser;
    QMetaObject::Connection m_complete;
    QMetaObject::Connection m_failed;
    bool m_loaded = false;
    bool m_reading = false;
    int m_generation = 0;
};

// Starting an accepted upgrade, for the sign-in's prompt and for "在线升级"
// alike: the updater program named in service.ini is started when it exists
// (a name without a path lies in the program directory); otherwise the
// upgrade address of the notice page is opened in the desktop's browser.
struct UpgradeStart {
    enum class Outcome { UpdaterStarted, AddressOpened, NothingToStart };

    // The updater's path for a configured name: absolute names as they stand,
    // others in the program directory; "" for an empty name.
    static QString updaterPath(const QString& programDir, const QString& updaterName);

    // startProgram(path) returns whether the program started; openAddress(url)
    // whether the desktop accepted the address.
    static Outcome run(const QString& programDir, const QString& updaterName, const QString& upgradeAddress,
                       const std::function<bool(const QString&)>& startProgram,
                       const std::function<bool(const QString&)>& openAddress);
};

// "清理缓存": the fixed 60-second countdown of the pop-up. It shows
// "约：60秒后完成,Windows可能有弹窗" first and "约：1秒后完成,..." last, one
// second apart, then the completion text. The countdown does not watch the
// cleaning itself.
class CacheCleanCountdown final : public QObject {
    Q_OBJECT
public:
    static constexpr int Seconds = 60;
    static constexpr int TickMs = 1000;
    static inline const QString Question = QStringLiteral("软件报错先清理缓存可解决95%问题");
    static inline const QString StartButton = QStringLiteral("开始");
    static inline const QString PreparingText = QStringLiteral("系统定了60秒的清理时间...准备中");
    static inline const QString SecondLine = QStringLiteral("弹窗清理消失，可随时");
    static inline const QString EndButton = QStringLiteral("结束");
    static inline const QString DoneText = QStringLiteral("IE缓存清理完成");
    static inline const QString DoneButton = QStringLiteral("清理完成");

    explicit CacheCleanCountdown(TimerSource& timers, QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const;
    static QString countdownText(int secondsLeft);

Q_SIGNALS:
    void textChanged(const QString& text);
    void finished();

private:
    std::unique_ptr<ManagedTimer> m_timer;
    int m_left = 0;
};

} // namespace movari
