#pragma once

#include "core/JsonValue.h"

#include <QString>

#include <optional>

namespace movari {

// Path reads over a parsed value named "Data", as the script would evaluate
// them: "Data.errcode", "Data.datalist.length", "Data.datalist[3].a",
// "Data['odd key']". Only member names, bracketed numbers and strings, and
// "length" of arrays and strings are read; nothing is evaluated.
class JsonPath {
public:
    // The value at path as text (see JsonValue::toText). A path whose last
    // member is absent gives ""; a path through an absent member or null, or
    // a bad path, gives nullopt.
    static std::optional<QString> read(const JsonValue& data, const QString& path);
};

} // namespace movari
