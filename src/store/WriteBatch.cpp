/*
 * Opens a write transaction for the lifetime of a WriteBatch only when the connection is in
 * autocommit mode. A batch created inside an already open transaction therefore neither begins nor
 * commits anything.
 */
#include "store/WriteBatch.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreLog.h"

#include <sqlite3.h>

namespace movari {

WriteBatch::WriteBatch(Database& db) : m_db(db) {
    if (db.handle() && sqlite3_get_autocommit(db.handle())) {
        // Recorded before BEGIN so that a file failure caused only by BEGIN is cleared, while one
        // that existed earlier is kept.
        const bool fileFailedBefore = db.fileFailure() != Database::FileFailure::None;
        try {
            db.execute("BEGIN IMMEDIATE");
            m_open = true;
        } catch (const StoreError& error) {
            logStoreFailure("write batch not begun, writing one by one", error);
            // The writes that follow note their own failures; a lock that came
            // free meanwhile lets them store.
            if (!fileFailedBefore)
                db.clearFileFailure();
        }
    }
}

WriteBatch::~WriteBatch() {
    if (!m_open)
        return;
    try {
        m_db.execute("COMMIT");
    } catch (const StoreError& error) {
        // The outcome is only logged here, because a destructor must not throw; a failed commit is
        // followed by an attempt to roll back.
        logStoreFailure("write batch not committed", error);
        try {
            m_db.execute("ROLLBACK");
        } catch (const StoreError& rollbackError) {
            logStoreFailure("write batch not rolled back", rollbackError);
        }
    }
}

} // namespace movari
