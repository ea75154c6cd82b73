#pragma once

#include <QString>

#include <stdexcept>

namespace movari {

// A failed step of a record operation: a statement the engine refused, a
// request member that is absent or a value that does not fit its column.
// Record classes catch it according to their failure style.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace movari

namespace movari {

// Runs one step; a StoreError ends the step and gives the fallback instead.
template <typename Fn, typename T> auto attemptStep(Fn&& step, T fallback) -> decltype(step()) {
    try {
        return step();
    } catch (const StoreError&) {
        return fallback;
    }
}

// Runs one step of an operation that goes on when a step fails.
template <typename Fn> void skipOnFailure(Fn&& step) {
    try {
        step();
    } catch (const StoreError&) {
    }
}

} // namespace movari
