#pragma once

#include "standins/StandinHttp.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace movari::standins {

// Replies queued per endpoint by a test or a demo scenario. A queued reply is
// used for the next request to its endpoint (a count of -1 keeps it for every
// request); without one the stand-in answers from its data.
class ScriptedReplies {
public:
    void add(const QString& endpoint, const StandinReply& reply, int times = 1);
    void clear();
    // Takes the next scripted reply for the endpoint, if any.
    std::optional<StandinReply> take(const QString& endpoint);

private:
    struct Entry {
        StandinReply reply;
        int times;
    };
    QHash<QString, QList<Entry>> m_entries;
};

} // namespace movari::standins
