#include "store/WriteBatch.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace movari {

WriteBatch::WriteBatch(Database& db) : m_db(db) {
    if (db.handle() && sqlite3_get_autocommit(db.handle())) {
        try {
            db.execute("BEGIN IMMEDIATE");
            m_open = true;
        } catch (const StoreError&) {
        }
    }
}

WriteBatch::~WriteBatch() {
    if (!m_open)
        return;
    try {
        m_db.execute("COMMIT");
    } catch (const StoreError&) {
        try {
            m_db.execute("ROLLBACK");
        } catch (const StoreError&) {
        }
    }
}

} // namespace movari
