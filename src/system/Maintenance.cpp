/*
 * Checks for upgrades, starts one, and counts down a cache clean. UpgradeCheck loads the notice
 * page and polls it on a timer until the page's "ad" object gives a last_version, then stops and
 * reports either a newer version or up to date. A generation counter drops reads that answer after
 * a stop or restart. UpgradeStart prefers an executable updater and falls back to opening the
 * upgrade address. CacheCleanCountdown emits a preparing text, then one text per tick, then the
 * done text.
 */
#include "Maintenance.h"

#include "SystemLog.h"
#include "platform/Browser.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace movari {

UpgradeCheck::UpgradeCheck(QString ownVersion, TimerSource& timers, QObject* parent)
    : QObject(parent), m_ownVersion(std::move(ownVersion)), m_timer(timers.createTimer(PollMs, false)) {
    m_timer->onTimeout = [this] { poll(); };
}

QString UpgradeCheck::upToDateText(const QString& version) {
    return QStringLiteral("您当前已经是最新版本！版本号 v") + version;
}

bool UpgradeCheck::running() const {
    return m_timer->isActive();
}

void UpgradeCheck::stop() {
    m_timer->stop();
    ++m_generation; // a read still on its way is dropped
    m_reading = false;
    // Dropping the connections stops later load events from this browser from setting m_loaded or
    // emitting failed.
    disconnect(m_complete);
    disconnect(m_failed);
}

void UpgradeCheck::start(Browser* browser, const QString& loginServer) {
    // Calling stop first means a restart drops the old connections and any read still on its way.
    stop();
    m_browser = browser;
    m_loaded = false;
    if (!browser)
        return;
    m_complete = connect(browser, &Browser::documentComplete, this, [this](const QUrl&, bool isTop) {
        // Only the top-level document sets m_loaded, and only start clears it again.
        if (isTop)
            m_loaded = true;
    });
    m_failed = connect(browser, &Browser::navigationFailed, this, [this](const QUrl& url) {
        qCWarning(lcSystem).noquote() << "version check: the notice page did not load:" << url.toDisplayString();
        // stop runs before the signal, so a handler that calls start again begins from a clean
        // state.
        stop();
        Q_EMIT failed();
    });
    browser->navigate(QUrl(loginServer + NoticePage));
    m_timer->start();
}

void UpgradeCheck::poll() {
    if (!m_browser) {
        stop();
        return;
    }
    // m_reading keeps a second pair of reads from starting while the first pair is still
    // outstanding.
    if (!m_loaded || m_reading)
        return;
    m_reading = true;
    const int generation = m_generation;
    // The QPointer lets each callback notice that the object was destroyed before its answer
    // arrived.
    QPointer<UpgradeCheck> self(this);
    m_browser->page().readProperty(QStringLiteral("ad"), QStringLiteral("last_version"), [self, generation](const QString& last) {
        if (!self || generation != self->m_generation || !self->m_browser)
            return;
        // The address is read inside the answer to the version read, and the generation is checked
        // again there.
        self->m_browser->page().readProperty(QStringLiteral("ad"), QStringLiteral("upgrade_url"), [self, generation, last](const QString& address) {
            if (!self || generation != self->m_generation)
                return;
            self->m_reading = false;
            if (last.isEmpty())
                return; // no version published (yet): read again on the next tick
            self->stop();
            // Any difference counts as newer, not only a higher number: with own version "2.1" and
            // page version "2.0", newerVersion is emitted.
            if (last != self->m_ownVersion) {
                qCInfo(lcSystem).noquote() << "version check: version" << last << "is available, this is"
                                           << self->m_ownVersion;
                Q_EMIT self->newerVersion(last, address);
            } else {
                qCInfo(lcSystem).noquote() << "version check: up to date at" << last;
                Q_EMIT self->upToDate(last);
            }
        });
    });
}

QString UpgradeStart::updaterPath(const QString& programDir, const QString& updaterName) {
    // For example, with programDir "/opt/m", "up.sh" gives "/opt/m/up.sh", "/usr/bin/up" is kept
    // as it is, and a blank name gives "".
    const QString name = updaterName.trimmed();
    if (name.isEmpty())
        return {};
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return QDir::cleanPath(QDir(programDir).filePath(name));
}

UpgradeStart::Outcome UpgradeStart::run(const QString& programDir, const QString& updaterName,
                                        const QString& upgradeAddress,
                                        const std::function<bool(const QString&)>& startProgram,
                                        const std::function<bool(const QString&)>& openAddress) {
    const QString updater = updaterPath(programDir, updaterName);
    const QFileInfo info(updater);
    // Only an existing executable file is started; when startProgram fails, the code falls through
    // to the address.
    if (!updater.isEmpty() && info.isFile() && info.isExecutable()) {
        if (startProgram(updater)) {
            qCInfo(lcSystem).noquote() << "upgrade: started" << updater;
            return Outcome::UpdaterStarted;
        }
        qCWarning(lcSystem).noquote() << "upgrade: the updater" << updater << "did not start";
    }
    // The address is trimmed; when it is empty or cannot be opened, the result is NothingToStart.
    if (!upgradeAddress.trimmed().isEmpty() && openAddress(upgradeAddress.trimmed())) {
        qCInfo(lcSystem).noquote() << "upgrade: opened" << upgradeAddress.trimmed() << "in the browser";
        return Outcome::AddressOpened;
    }
    qCWarning(lcSystem).noquote() << "upgrade: no updater at" << (updater.isEmpty() ? QStringLiteral("(none named)") : updater)
                                  << "and no usable upgrade address";
    return Outcome::NothingToStart;
}

CacheCleanCountdown::CacheCleanCountdown(TimerSource& timers, QObject* parent)
    : QObject(parent), m_timer(timers.createTimer(TickMs, false)) {
    m_timer->onTimeout = [this] {
        // If Seconds were 3, start would emit the preparing text, the next three ticks "3", "2"
        // and "1", and the fourth tick the done text followed by finished.
        if (m_left <= 0) {
            m_timer->stop();
            Q_EMIT textChanged(DoneText);
            Q_EMIT finished();
            return;
        }
        Q_EMIT textChanged(countdownText(m_left));
        --m_left;
    };
}

QString CacheCleanCountdown::countdownText(int secondsLeft) {
    return QStringLiteral("约：%1秒后完成,Windows可能有弹窗").arg(secondsLeft);
}

void CacheCleanCountdown::start() {
    // Each start resets the count, so a restart during a countdown begins again from Seconds.
    m_left = Seconds;
    Q_EMIT textChanged(PreparingText);
    m_timer->start();
}

void CacheCleanCountdown::stop() {
    m_timer->stop();
}

bool CacheCleanCountdown::running() const {
    return m_timer->isActive();
}

} // namespace movari
