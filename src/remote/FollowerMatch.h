#pragma once

#include <QString>
#include <QStringList>

namespace movari {

class Database;

// Matches an official account's stored followers against its complete
// follower list in linear time: stored followers missing from the list are
// marked as no longer following (FStypes 1), those present again as following
// (FStypes 0). Returns the ids of the list that are not stored yet, in list
// order, each once.
QStringList matchFollowers(Database& db, const QString& userid, const QString& n, const QString& Iid,
                           const QStringList& openids);

// Groups the writes of a long step into one transaction; commits when it goes
// out of scope. It takes the write lock at once (BEGIN IMMEDIATE, waiting as
// long as the connection's busy timeout): a transaction that read first could
// not write any more once another connection had committed meanwhile. When the
// lock cannot be had, the writes run one by one as without it.
class WriteBatch {
public:
    explicit WriteBatch(Database& db);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

private:
    Database& m_db;
    bool m_open = false;
};

} // namespace movari
