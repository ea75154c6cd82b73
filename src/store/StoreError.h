#pragma once

#include <QString>

#include <stdexcept>

namespace movari {

// A failed step of a record operation: a statement the engine refused, a
// request member that is absent or a value that does not fit its column.
// Record classes catch it according to their failure style.
class StoreError : public std::runtime_error {
public:
    // engineCode is the engine's result code for a refused statement, 0 for
    // a failure of the request's values.
    explicit StoreError(const QString& message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_engineCode(engineCode) {}

    int engineCode() const { return m_engineCode; }

private:
    int m_engineCode;
};

// Leaves the log line of a caught failure: a warning when the engine refused
// a statement, a debug line when the request's values did not fit.
void logStoreFailure(const char* what, const StoreError& error);

// Runs one step; a StoreError ends the step and gives the fallback instead.
template <typename Fn, typename T> auto attemptStep(Fn&& step, T fallback) -> decltype(step()) {
    try {
        return step();
    } catch (const StoreError& error) {
        logStoreFailure("record operation ended", error);
        return fallback;
    }
}

// Runs one step of an operation that goes on when a step fails.
template <typename Fn> void skipOnFailure(Fn&& step) {
    try {
        step();
    } catch (const StoreError& error) {
        logStoreFailure("record step skipped", error);
    }
}

} // namespace movari
