/*
 * Keeps a first-in first-out list of replies per endpoint, each with a remaining use count; take
 * returns the head and counts it down.
 */
#include "standins/ScriptedReplies.h"

namespace movari::standins {

void ScriptedReplies::add(const QString& endpoint, const StandinReply& reply, int times) {
    // A count of zero adds nothing. A negative count is never decremented in take, so that entry
    // answers every request and the entries queued after it are never reached.
    if (times == 0)
        return;
    m_entries[endpoint].append({reply, times});
}

void ScriptedReplies::clear() {
    m_entries.clear();
}

std::optional<StandinReply> ScriptedReplies::take(const QString& endpoint) {
    auto it = m_entries.find(endpoint);
    if (it == m_entries.end() || it->isEmpty())
        return std::nullopt;
    Entry& first = it->first();
    const StandinReply reply = first.reply;
    if (first.times > 0 && --first.times == 0)
        it->removeFirst();
    return reply;
}

} // namespace movari::standins
