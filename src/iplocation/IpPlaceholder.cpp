#include "IpPlaceholder.h"

#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "iplocation/MappedFile.h"
#include "iplocation/QQWryDatabase.h"

#include <QElapsedTimer>

#include <map>
#include <mutex>
#include <optional>

namespace movari {

namespace {

struct Known {
    QString placeholder;
    std::optional<MappedFile::Identity> settings; // of service.ini when it was read; nothing when missing
    QElapsedTimer sinceLook;
};

} // namespace

QString ipPlaceholder(const QString& programDir) {
    static std::mutex mutex;
    static std::map<QString, Known> known;

    const std::lock_guard lock(mutex);
    auto found = known.find(programDir);
    const auto interval = QQWryDatabase::recheckInterval().count();
    if (found != known.end() && interval > 0 && found->second.sinceLook.elapsed() < interval)
        return found->second.placeholder;

    const QString path = programFile(programDir, QStringLiteral("\\service.ini"));
    const auto onDisk = MappedFile::identityOf(path);
    if (found == known.end() || found->second.settings != onDisk) {
        // Taken before reading, so that a change made while reading is seen next time.
        Known fresh{ServiceConfig::load(programDir).ipPlaceholder, onDisk, {}};
        found = known.insert_or_assign(programDir, std::move(fresh)).first;
    }
    found->second.sinceLook.start();
    return found->second.placeholder;
}

} // namespace movari
