/*
 * Walks a path that starts with "Data" through a parsed value and returns the value it reaches as
 * text. Each step reads either a dot-name or a bracketed literal; JsonParser parses the bracketed
 * literal. Any key written as a canonical non-negative integer is treated as an index. The step
 * then goes into an array element, a string character, the "length" of an array or string, or an
 * object member. A bad path or a step from undefined or null stops the walk with nullopt.
 */
#include "core/JsonPath.h"

#include "core/JsonNode.h"
#include "core/JsonParser.h"

#include <cmath>
#include <utility>

namespace movari {

std::optional<QString> JsonPath::read(const JsonValue& data, const QString& path) {
    if (!path.startsWith(QLatin1String("Data")))
        return std::nullopt;
    JsonValue current = data;
    // Position 4 is just past "Data", so "Datax" stops at 'x' and gives nullopt.
    qsizetype pos = 4;
    const qsizetype size = path.size();
    while (pos < size) {
        // Reading a property of undefined or null is the script's TypeError.
        if (current.type() == JsonValue::Type::Undefined || current.type() == JsonValue::Type::Null)
            return std::nullopt;
        QString key;
        bool isIndex = false;
        qsizetype index = 0;
        if (path.at(pos) == u'.') {
            const qsizetype start = ++pos;
            if (pos >= size || !JsonParser::isIdentifierStart(path.at(pos).unicode()))
                return std::nullopt;
            while (pos < size && JsonParser::isIdentifierPart(path.at(pos).unicode()))
                ++pos;
            key = path.mid(start, pos - start);
        } else if (path.at(pos) == u'[') {
            // The first ']' after the '[' ends the key; its inside is parsed as a literal, so
            // quotes and escapes work.
            const qsizetype close = path.indexOf(u']', pos);
            if (close < 0)
                return std::nullopt;
            const QString inside = path.mid(pos + 1, close - pos - 1).trimmed();
            pos = close + 1;
            const auto keyValue = JsonParser::parse(inside);
            if (!keyValue)
                return std::nullopt;
            if (keyValue->type() == JsonValue::Type::Number) {
                const double number = keyValue->toNumber();
                // Only whole numbers from 0 up to 2^53 become indexes; [1.5] keeps the key "1.5"
                // for a member lookup.
                isIndex = number >= 0 && number == std::floor(number) && number < 9007199254740992.0;
                index = isIndex ? qsizetype(number) : 0;
                key = keyValue->toText();
            } else if (keyValue->type() == JsonValue::Type::String) {
                key = keyValue->toText();
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        if (!isIndex) {
            bool ok = false;
            const qsizetype asIndex = key.toLongLong(&ok);
            // Only canonical decimal text becomes an index: "3" does, "03" and "+3" stay names.
            if (ok && asIndex >= 0 && QString::number(asIndex) == key) {
                isIndex = true;
                index = asIndex;
            }
        }
        // "length" is computed only for arrays and strings; on an object it is an ordinary member.
        if ((current.isArray() || current.type() == JsonValue::Type::String) && key == QLatin1String("length")) {
            JsonValue::Node node;
            node.type = JsonValue::Type::Number;
            node.number = double(current.length());
            current = JsonValue::fromNode(std::move(node));
        } else if (current.isArray()) {
            current = isIndex ? current.at(index) : JsonValue();
        } else if (current.type() == JsonValue::Type::String) {
            // Indexing a string yields one UTF-16 unit; an index past the end yields undefined.
            if (isIndex && index < current.length()) {
                JsonValue::Node node;
                node.type = JsonValue::Type::String;
                node.string = current.toText().mid(index, 1);
                current = JsonValue::fromNode(std::move(node));
            } else {
                current = JsonValue();
            }
        } else {
            current = current.member(key);
        }
    }
    // Undefined converts to an empty string, so an absent last member gives "" rather than
    // nullopt.
    return current.toText();
}

} // namespace movari
