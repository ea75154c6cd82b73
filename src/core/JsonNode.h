#pragma once

// The node of a JsonValue tree. Seen only by the JSON reader's own parts (the
// value, the parser and the path reader); everyone else uses JsonValue.

#include "core/JsonValue.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace movari {

struct JsonValue::Node {
    // Objects with more members than this get a hash index for member lookups.
    static constexpr qsizetype IndexThreshold = 12;

    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    QString string;
    std::vector<JsonValue> items;                       // Array
    std::vector<std::pair<QString, JsonValue>> members; // Object, in literal order
    QHash<QString, qsizetype> index;                    // Object member positions, for larger objects

    qsizetype find(const QString& name) const {
        if (!index.isEmpty())
            return index.value(name, -1);
        for (qsizetype i = 0; i < qsizetype(members.size()); ++i) {
            if (members[size_t(i)].first == name)
                return i;
        }
        return -1;
    }

    // Sets an object member. A repeated name keeps its first position and
    // takes the last value, as in script.
    void setMember(QString&& name, JsonValue&& value) {
        const qsizetype existing = find(name);
        if (existing >= 0) {
            members[size_t(existing)].second = std::move(value);
            return;
        }
        members.emplace_back(std::move(name), std::move(value));
        const qsizetype count = qsizetype(members.size());
        if (!index.isEmpty()) {
            index.insert(members.back().first, count - 1);
        } else if (count > IndexThreshold) {
            for (qsizetype i = 0; i < count; ++i)
                index.insert(members[size_t(i)].first, i);
        }
    }
};

} // namespace movari
