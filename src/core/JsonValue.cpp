/*
 * Implements the read side of an immutable value that shares its node tree between copies; a null
 * node means Undefined. Each accessor checks the node's type first and returns Undefined, zero, an
 * empty list or nullopt on a mismatch instead of failing. toText turns scalars into script text
 * and arrays and objects into compact JSON by recursing through appendJson. toNumber applies
 * script string-to-number rules by running the parser over the trimmed text. numberText lays out
 * the shortest round-trip digits from std::to_chars according to the exponent.
 */
#include "core/JsonValue.h"

#include "core/JsonNode.h"
#include "core/JsonParser.h"
#include "core/TextEscape.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace movari {

namespace {

void appendJson(QString& out, const JsonValue& value);

} // namespace

JsonValue::JsonValue() = default;

JsonValue::JsonValue(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

JsonValue JsonValue::fromNode(Node&& node) {
    // The node is moved into one shared allocation, and every copy of the returned value points at
    // it.
    return JsonValue(std::make_shared<const Node>(std::move(node)));
}

JsonValue::Type JsonValue::type() const {
    return m_node ? m_node->type : Type::Undefined;
}

bool JsonValue::has(const QString& name) const {
    return isObject() && m_node->find(name) >= 0;
}

JsonValue JsonValue::member(const QString& name) const {
    if (!isObject())
        return {};
    const qsizetype i = m_node->find(name);
    // find gives the member's index, or a negative value when the name is absent.
    return i >= 0 ? m_node->members[size_t(i)].second : JsonValue();
}

std::optional<QString> JsonValue::text(const QString& name) const {
    if (!isObject())
        return std::nullopt;
    const qsizetype i = m_node->find(name);
    if (i < 0)
        return std::nullopt;
    // Only an absent name gives nullopt; a present member holding null gives "null".
    return m_node->members[size_t(i)].second.toText();
}

qsizetype JsonValue::length() const {
    switch (type()) {
    case Type::Array:
        return qsizetype(m_node->items.size());
    case Type::String:
        // For strings this is QString::size, the count of UTF-16 code units.
        return m_node->string.size();
    default:
        return 0;
    }
}

JsonValue JsonValue::at(qsizetype index) const {
    if (!isArray() || index < 0 || index >= qsizetype(m_node->items.size()))
        return {};
    return m_node->items[size_t(index)];
}

QStringList JsonValue::keys() const {
    QStringList names;
    if (isObject()) {
        names.reserve(qsizetype(m_node->members.size()));
        for (const auto& member : m_node->members)
            names.append(member.first);
    }
    return names;
}

QString JsonValue::toText() const {
    switch (type()) {
    case Type::Undefined:
        return QString();
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return m_node->boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number:
        return numberText(m_node->number);
    case Type::String:
        return m_node->string;
    case Type::Array:
    case Type::Object: {
        QString out;
        appendJson(out, *this);
        return out;
    }
    }
    return QString();
}

double JsonValue::toNumber() const {
    switch (type()) {
    case Type::Number:
        return m_node->number;
    case Type::Bool:
        return m_node->boolean ? 1 : 0;
    case Type::Null:
        return 0;
    case Type::String: {
        // Script conversion: blank text is 0, otherwise the whole trimmed text must be a number.
        QString trimmed = m_node->string.trimmed();
        if (trimmed.isEmpty())
            return 0;
        // Text is always decimal here (no legacy octal), and a sign never goes with hex.
        const qsizetype digits = (trimmed.startsWith(u'-') || trimmed.startsWith(u'+')) ? 1 : 0;
        if (digits == 1 && trimmed.mid(1, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<double>::quiet_NaN();
        // Leading zeros are stripped because the parser rejects them: "-007" becomes "-7", "00"
        // becomes "0", and "0.5" is kept because '.' is not a digit.
        while (trimmed.size() > digits + 1 && trimmed.at(digits) == u'0' && trimmed.at(digits + 1).isDigit())
            trimmed.remove(digits, 1);
        if (trimmed.contains(u'/'))
            return std::numeric_limits<double>::quiet_NaN(); // no comments in a number
        // The text must parse as a Number, so "true" (a Bool) and "'5'" (a String) both give NaN.
        const auto parsed = JsonParser::parse(trimmed);
        if (parsed && parsed->type() == Type::Number)
            return parsed->m_node->number;
        return std::numeric_limits<double>::quiet_NaN();
    }
    default:
        // Undefined, arrays and objects give NaN.
        return std::numeric_limits<double>::quiet_NaN();
    }
}

namespace {

void appendJson(QString& out, const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::Undefined:
        // Reached for Undefined array items; Undefined object members are skipped below, and
        // toText never passes a bare Undefined here.
        out += QLatin1String("null"); // as JSON.stringify does inside arrays
        break;
    case JsonValue::Type::Number: {
        const QString text = value.toText();
        // JSON has no NaN or Infinity.
        out +=
            (text == QLatin1String("NaN") || text.endsWith(QLatin1String("Infinity"))) ? QStringLiteral("null") : text;
        break;
    }
    case JsonValue::Type::String:
        out += jsonQuoted(value.toText());
        break;
    case JsonValue::Type::Array: {
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < value.length(); ++i) {
            if (i)
                out += QLatin1Char(',');
            appendJson(out, value.at(i));
        }
        out += QLatin1Char(']');
        break;
    }
    case JsonValue::Type::Object: {
        out += QLatin1Char('{');
        bool first = true;
        // Members are written in literal order.
        for (const QString& key : value.keys()) {
            const JsonValue member = value.member(key);
            if (member.isUndefined())
                continue; // JSON.stringify leaves undefined members out
            if (!first)
                out += QLatin1Char(',');
            first = false;
            out += jsonQuoted(key) + QLatin1Char(':');
            appendJson(out, member);
        }
        out += QLatin1Char('}');
        break;
    }
    // Null and Bool land here, and their toText ("null", "true", "false") is already valid JSON.
    default:
        out += value.toText();
    }
}

} // namespace

QString JsonValue::numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0"); // also -0
    char buffer[64];
    // Scientific format with no precision gives the shortest digits that read back as the same
    // double, e.g. 1234.5 becomes "1.2345e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, size_t(result.ptr - buffer));
    // sci is "[-]d[.ddd]e[+-]xx"
    const bool negative = sci.front() == '-';
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    }
    int exponent = 0;
    // The start is moved past 'e' and past a '+', since from_chars for an int accepts '-' but not
    // '+'.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = int(digits.size());
    // For 1234.5, digits is "12345", k = 5, exponent = 3 and n = 4.
    const int n = exponent + 1; // value = 0.digits × 10^n
    std::string out = negative ? "-" : "";
    // Integers up to 21 digits are written out with padding zeros: 1e20 gives "1" followed by 20
    // zeros, while 1e21 (n = 22) falls through to the exponent form "1e+21".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    // Every character written is ASCII, so Latin-1 conversion is exact.
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace movari
