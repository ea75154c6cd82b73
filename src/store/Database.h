#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace movari {

// One connection to the local database file "ldb.dll". Each thread that works
// on the store opens its own Database; nothing here is shared between objects.
// Opening creates the tables, columns and indexes that are missing.
//
// Failures of the file itself (locked by another connection, read-only, full,
// an I/O error) are noted on the connection as they happen, even when the
// record class that ran the statement goes on or ends quietly, so that the
// caller can tell a request that could not be stored from one that was.
class Database {
public:
    using Clock = std::function<QDateTime()>;

    // How long a statement waits for another connection's write lock.
    static constexpr int DefaultBusyTimeoutMs = 5000;

    // Why the file could not be used: Busy may pass (another connection holds
    // the lock); Unwritable will not (read-only, full, I/O error).
    enum class FileFailure { None, Busy, Unwritable };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // ReadWrite opens (creating when missing) the database at path, and falls
    // back to ReadOnly when the file or its folder cannot be written. ReadOnly
    // reads the file as it is, creating nothing beside it (no journal, no
    // shared-memory file); every write then fails as a read-only file does.
    enum class Access { ReadWrite, ReadOnly };

    // Opens the database at path. Returns empty text on success, otherwise
    // the file's path and the engine's message; the object is then closed.
    QString open(const QString& path, Access access = Access::ReadWrite);
    // Opens "\ldb.dll" in the given program directory (programDirectory() when empty).
    QString openProgramDatabase(const QString& dir = QString());
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Opened read-only: asked for, or the file could not be written.
    bool readOnly() const { return m_readOnly; }
    QString path() const { return m_path; }

    // The path of the database file in a program directory.
    static QString fileIn(const QString& dir);

    // Local time as the console's texts are local; replaceable for tests.
    QDateTime now() const;
    void setClock(Clock clock);

    // The wait for another connection's lock, now and for later opens.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }

    sqlite3* handle() const { return m_db; }
    QString lastError() const;

    // The first failure of the file since clearFileFailure(), and the
    // engine's message for it.
    FileFailure fileFailure() const { return m_fileFailure; }
    QString fileFailureMessage() const { return m_fileFailureMessage; }
    void clearFileFailure();
    // Records a result code of the engine; codes that are not failures of the
    // file are ignored.
    void noteResult(int resultCode);
    static FileFailure classify(int resultCode);

    // Runs statements without parameters (schema work). Throws StoreError.
    void execute(const char* sql);

    // Prepared-statement cache used by Statement. acquire() hands out a cached
    // statement when it is free, or a fresh one; release() takes it back.
    sqlite3_stmt* acquire(const std::string& sql, bool* cached);
    void release(const std::string& sql, sqlite3_stmt* stmt, bool cached);

private:
    struct CacheEntry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };

    QString openWritable(const QString& path, FileFailure* failure);
    QString openReadOnly(const QString& path);

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    Clock m_clock;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    FileFailure m_fileFailure = FileFailure::None;
    QString m_fileFailureMessage;
    std::map<std::string, CacheEntry> m_cache;
};

} // namespace movari
