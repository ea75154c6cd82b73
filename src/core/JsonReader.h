#pragma once

// The JSON reader: a data-only parser for script object literals (JsonParser),
// the values it gives (JsonValue) and path reads over them (JsonPath), with
// the text escaping that the JSON and script writers use (TextEscape.h).

#include "core/JsonParser.h"
#include "core/JsonPath.h"
#include "core/JsonValue.h"
#include "core/TextEscape.h"

#include <QString>

#include <optional>

namespace movari {

// ParseObject / Load / Read of the bridge and the record and remote classes.
class JsonReader {
public:
    // See JsonParser::parse.
    static std::optional<JsonValue> parse(const QString& text, QString* error = nullptr) {
        return JsonParser::parse(text, error);
    }
    static std::optional<JsonValue> parseUtf8(const QByteArray& bytes, QString* error = nullptr) {
        return JsonParser::parseUtf8(bytes, error);
    }

    // Load keeps the parsed value as "Data"; it returns false on bad input.
    bool Load(const QString& text) {
        auto value = parse(text);
        m_loaded = value.has_value();
        m_data = value ? std::move(*value) : JsonValue();
        return m_loaded;
    }
    // Reads a path over Data (see JsonPath): "Data.errcode",
    // "Data.datalist.length", "Data.datalist[3].a". A path whose last member
    // is absent gives ""; a path through an absent member, a bad path or no
    // loaded data gives nullopt.
    std::optional<QString> Read(const QString& path) const {
        if (!m_loaded)
            return std::nullopt;
        return JsonPath::read(m_data, path);
    }
    const JsonValue& data() const { return m_data; }

    // Maximum nesting depth accepted by the parser.
    static constexpr int MaxDepth = JsonParser::MaxDepth;

private:
    JsonValue m_data;
    bool m_loaded = false;
};

} // namespace movari
