/*
 * Runs a caller's work function inside one SQLite transaction, judging success by the connection's
 * file-failure state rather than by exceptions. The state is cleared first and read again after
 * the work, which picks commit or rollback. A begin refused for another reason lets the work run
 * inside whatever transaction is already open.
 */
#include "store/RequestTransaction.h"

#include "store/StoreError.h"
#include "store/StoreLog.h"

namespace movari {

namespace {

RequestTransaction::Outcome failedOutcome(const Database& db) {
    return {QString(), db.fileFailure(), db.fileFailureMessage()};
}

void rollBack(Database& db) {
    try {
        db.execute("ROLLBACK");
    } catch (const StoreError& error) {
        logStoreFailure("request not rolled back", error);
    }
}

} // namespace

RequestTransaction::Outcome RequestTransaction::run(Database& db, Lock lock, const std::function<QString()>& work) {
    db.clearFileFailure();
    bool inTransaction = false;
    try {
        db.execute(lock == Lock::AtOnce ? "BEGIN IMMEDIATE" : "BEGIN");
        inTransaction = true;
    } catch (const StoreError& error) {
        logStoreFailure("request transaction not begun", error);
        // A begin refused because of the file ends the run before the work is called; any other
        // refusal falls through with inTransaction still false.
        if (db.fileFailure() != Database::FileFailure::None)
            return failedOutcome(db);
        // Not a failure of the file (a transaction already open): run as it is.
    }

    Outcome outcome{work(), Database::FileFailure::None, QString()};
    // The work's answer is dropped whenever it left a file failure on the connection, even if it
    // returned text.
    if (db.fileFailure() != Database::FileFailure::None) {
        qCWarning(lcStore).noquote() << "request rolled back:" << db.fileFailureMessage();
        if (inTransaction)
            rollBack(db);
        return failedOutcome(db);
    }
    // The work ran in a transaction this call did not open, so the commit is left to that
    // transaction's owner.
    if (!inTransaction)
        return outcome;
    try {
        db.execute("COMMIT");
    } catch (const StoreError& error) {
        logStoreFailure("request not committed", error);
        rollBack(db);
        // A refused commit with no recorded file failure is still reported as Unwritable, carrying
        // the engine's text, so the caller never takes it as stored.
        if (db.fileFailure() == Database::FileFailure::None)
            return {QString(), Database::FileFailure::Unwritable, QString::fromStdString(error.what())};
        return failedOutcome(db);
    }
    return outcome;
}

} // namespace movari
