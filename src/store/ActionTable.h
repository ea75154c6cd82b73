#pragma once

#include "core/JsonReader.h"

#include <QLatin1String>
#include <QString>

#include <cstddef>

namespace movari {

// One action word of a bridge request ("Act") and the operation of the record
// class that serves it. The words are the console's and stay as they are.
template <typename Store> struct ActionEntry {
    QLatin1String word;
    QString (*operation)(Store& store, const JsonValue& data, const QString& context);
};

// Runs the operation of the action word; empty text for a word the table lacks.
template <typename Store, std::size_t N>
QString runAction(const ActionEntry<Store> (&table)[N], Store& store, const QString& action, const JsonValue& data,
                  const QString& context) {
    for (const ActionEntry<Store>& entry : table) {
        if (action == entry.word)
            return entry.operation(store, data, context);
    }
    return QString();
}

} // namespace movari
