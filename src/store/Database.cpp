#include "store/Database.h"

#include "core/OwnerOnly.h"

#include <QFile>

#include "core/ProgramDirectory.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace movari {

namespace {

QString withPath(const QString& path, const QString& message) {
    return QDir::toNativeSeparators(path) + QLatin1String(": ") + message;
}

} // namespace

Database::Database() = default;

Database::~Database() {
    close();
}

QString Database::fileIn(const QString& dir) {
    return programFile(dir, QStringLiteral("\\ldb.dll"));
}

QString Database::openProgramDatabase(const QString& dir) {
    return open(fileIn(dir.isEmpty() ? programDirectory() : dir));
}

QString Database::open(const QString& path, Access access) {
    close();
    if (access == Access::ReadWrite) {
        FileFailure failure = FileFailure::None;
        const QString message = openWritable(path, &failure);
        if (message.isEmpty())
            return QString();
        // A file that is there but cannot be written (a read-only folder or
        // file system, where even reading in write-ahead mode needs files
        // beside it) is still read.
        if (failure != FileFailure::Unwritable || !QFileInfo(path).isFile()) {
            qCWarning(lcStore).noquote() << "cannot open the database" << message;
            return message;
        }
        qCInfo(lcStore).noquote() << "the database cannot be written; opened read-only:" << message;
    }
    const QString message = openReadOnly(path);
    if (!message.isEmpty())
        qCWarning(lcStore).noquote() << "cannot open the database" << message;
    return message;
}

QString Database::openWritable(const QString& path, FileFailure* failure) {
    // The chat records are the agent's alone: a new file is made for the
    // owner only before the engine opens it (its journal files take the same
    // mode), and an older, looser one is tightened.
    {
        QFile file(path);
        if (!file.exists()) {
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnlyFile))
                file.close();
        } else {
            restrictToOwner(file);
        }
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        *failure = classify(db ? sqlite3_extended_errcode(db) : rc);
        sqlite3_close(db);
        return withPath(path, message);
    }
    m_db = db;
    m_path = path;
    m_readOnly = false;
    clearFileFailure();
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    try {
        // The first access to the file: one that is not a database fails here
        // with the engine's message.
        execute("PRAGMA synchronous=NORMAL");
        Schema::apply(*this);
    } catch (const StoreError& error) {
        *failure = m_fileFailure;
        close();
        return withPath(path, QString::fromStdString(error.what()));
    }
    return QString();
}

QString Database::openReadOnly(const QString& path) {
    // Without write access the engine cannot make the write-ahead log's
    // shared-memory file. Where one is already there (or can be made) the
    // file is read with its log; otherwise it is read as an unchanging file.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    QString message;
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        const QByteArray name = uri + query;
        const int rc = sqlite3_open_v2(name.constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db);
            continue;
        }
        m_db = db;
        m_path = path;
        m_readOnly = true;
        clearFileFailure();
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
        try {
            // Reading the schema is the first access to the file.
            execute("SELECT count(*) FROM sqlite_master");
            clearFileFailure();
            return QString();
        } catch (const StoreError& error) {
            message = QString::fromStdString(error.what());
            close();
        }
    }
    return withPath(path, message);
}

void Database::close() {
    for (auto& [sql, entry] : m_cache)
        sqlite3_finalize(entry.stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_readOnly = false;
}

QDateTime Database::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void Database::setClock(Clock clock) {
    m_clock = std::move(clock);
}

void Database::setBusyTimeout(int ms) {
    m_busyTimeoutMs = qMax(0, ms);
    if (m_db)
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

Database::FileFailure Database::classify(int resultCode) {
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileFailure::Busy;
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return FileFailure::Unwritable;
    default:
        return FileFailure::None;
    }
}

void Database::clearFileFailure() {
    m_fileFailure = FileFailure::None;
    m_fileFailureMessage.clear();
}

void Database::noteResult(int resultCode) {
    const FileFailure failure = classify(resultCode);
    if (failure == FileFailure::None || m_fileFailure != FileFailure::None)
        return;
    m_fileFailure = failure;
    m_fileFailureMessage = lastError();
}

QString Database::lastError() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is not open");
}

void Database::execute(const char* sql) {
    if (!m_db)
        throw StoreError(QStringLiteral("database is not open"));
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        noteResult(sqlite3_extended_errcode(m_db));
        throw StoreError(message + QLatin1String(" in \"") + QLatin1String(sql) + QLatin1Char('"'), rc);
    }
}

sqlite3_stmt* Database::acquire(const std::string& sql, bool* cached) {
    if (!m_db)
        throw StoreError(QStringLiteral("database is not open"));
    auto found = m_cache.find(sql);
    if (found != m_cache.end() && !found->second.inUse) {
        found->second.inUse = true;
        *cached = true;
        return found->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        noteResult(sqlite3_extended_errcode(m_db));
        throw StoreError(lastError() + QLatin1String(" in \"") + QString::fromStdString(sql) + QLatin1Char('"'), rc);
    }
    if (found == m_cache.end()) {
        m_cache.emplace(sql, CacheEntry{stmt, true});
        *cached = true;
    } else {
        // The cached one is busy (a nested use of the same statement): use a
        // one-off statement.
        *cached = false;
    }
    return stmt;
}

void Database::release(const std::string& sql, sqlite3_stmt* stmt, bool cached) {
    if (!cached) {
        sqlite3_finalize(stmt);
        return;
    }
    // A cached statement is finalized by close(); after that there is nothing to give back.
    auto found = m_cache.find(sql);
    if (found == m_cache.end() || found->second.stmt != stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    found->second.inUse = false;
}

} // namespace movari
