/*
 * Wraps one sqlite3 statement borrowed from the Database's cache for the Statement's lifetime.
 * Bind calls fill parameters in call order through a running 1-based counter. Stepping reports an
 * engine error to the Database before throwing StoreError, and column reads use the row the last
 * step reached.
 */
#include "store/Statement.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace movari {

Statement::Statement(Database& db, std::string sql) : m_db(db), m_sql(std::move(sql)) {
    // acquire records in m_cached how the statement was obtained, and the destructor hands that
    // same flag back to release.
    m_stmt = m_db.acquire(m_sql, &m_cached);
}

Statement::~Statement() {
    m_db.release(m_sql, m_stmt, m_cached);
}

Statement& Statement::bind(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // The counter is incremented before use because SQLite numbers parameters from 1.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because utf8 is destroyed when
    // this function returns.
    sqlite3_bind_text(m_stmt, ++m_index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(qint64 value) {
    sqlite3_bind_int64(m_stmt, ++m_index, value);
    return *this;
}

Statement& Statement::bind(const QVariant& value) {
    // Int and LongLong both bind as 64-bit integers. Every type not listed, bool included, binds
    // NULL.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return bind(qint64(value.toLongLong()));
    case QMetaType::Double:
        sqlite3_bind_double(m_stmt, ++m_index, value.toDouble());
        return *this;
    case QMetaType::QString:
        return bind(value.toString());
    default:
        return bindNull();
    }
}

Statement& Statement::bindNull() {
    sqlite3_bind_null(m_stmt, ++m_index);
    return *this;
}

Statement& Statement::bindUtf8(QByteArrayView utf8) {
    // A null pointer would bind NULL; an empty value is empty text.
    sqlite3_bind_text(m_stmt, ++m_index, utf8.isEmpty() ? "" : utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The extended code goes to the Database first, so a file failure is recorded there
    // (RequestTransaction reads it) even though the error is thrown.
    m_db.noteResult(sqlite3_extended_errcode(m_db.handle()));
    // The statement's text names what failed; its values are bound, never part of it.
    throw StoreError(m_db.lastError() + QLatin1String(" in \"") + QString::fromStdString(m_sql) + QLatin1Char('"'), rc);
}

void Statement::run() {
    while (next()) {
    }
}

qint64 Statement::scalar() {
    // An empty result throws with engine code 0, so logStoreFailure logs it at debug level.
    if (!next())
        throw StoreError(QStringLiteral("no row"));
    const qint64 value = sqlite3_column_int64(m_stmt, 0);
    // Later rows are never read, so the statement is reset here instead of being left mid-result.
    sqlite3_reset(m_stmt);
    return value;
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QByteArrayView();
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

int Statement::changes() const {
    // sqlite3_changes counts the connection's most recent write, which may belong to another
    // statement if one ran after this one.
    return sqlite3_changes(m_db.handle());
}

} // namespace movari
