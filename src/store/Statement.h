#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <string>

struct sqlite3_stmt;

namespace movari {

class Database;

// One prepared statement from the connection's cache, with its values bound
// as parameters in the order of the "?" marks. Errors throw StoreError.
class Statement {
public:
    Statement(Database& db, std::string sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the next parameter: text, whole number, number, or null for an
    // invalid QVariant.
    Statement& bind(const QString& value);
    Statement& bind(qint64 value);
    Statement& bind(const QVariant& value);
    Statement& bindNull();
    // Binds UTF-8 bytes as text (a value read from another row).
    Statement& bindUtf8(QByteArrayView utf8);

    // Steps to the next row; false at the end.
    bool next();
    // Runs a statement that returns no rows (or ignores them).
    void run();
    // Runs and returns column 0 of the first row as a whole number (count(*)).
    qint64 scalar();

    // Column values of the current row; null reads as empty text.
    QString text(int column) const;
    // The column's UTF-8 bytes, valid until the next step; null reads as empty.
    QByteArrayView utf8(int column) const;
    bool isNull(int column) const;
    int columnCount() const;
    int changes() const;

private:
    Database& m_db;
    std::string m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_cached = false;
    int m_index = 0;
};

} // namespace movari
