#pragma once

namespace movari {

class Database;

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
