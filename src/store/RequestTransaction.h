#pragma once

#include "store/Database.h"

#include <QString>

#include <functional>

namespace movari {

// Runs the statements of one request as one transaction. A request that
// meets a locked, read-only or full file is rolled back whole, so it leaves
// nothing half-done and can be run again or reported as not stored. Failures
// of the request's own values do not roll back: what ran before them stays.
class RequestTransaction {
public:
    enum class Lock {
        OnFirstWrite, // reads go on beside other writers; the lock is asked for by the first write
        AtOnce,       // takes the write lock before the request runs (waits the busy timeout)
    };

    struct Outcome {
        QString answer;
        Database::FileFailure failure = Database::FileFailure::None;
        QString message; // the engine's message when the file failed
    };

    // work runs the request on db and returns its answer; it must not throw.
    static Outcome run(Database& db, Lock lock, const std::function<QString()>& work);
};

} // namespace movari
