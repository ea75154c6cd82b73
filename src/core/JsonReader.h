#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace movari {

// A value read from a script object literal: standard JSON, unquoted keys and
// single-quoted strings. Data only: nothing is ever evaluated. Values are
// immutable and cheap to copy (shared tree).
class JsonValue {
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };

    JsonValue(); // Undefined
    Type type() const;
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }

    // Object members. member() of an absent name (or of a non-object) is Undefined.
    bool has(const QString& name) const;
    JsonValue member(const QString& name) const;
    // The member as text (see toText); nullopt when the member is absent,
    // which is the "member read fails" of the callers' failure styles.
    std::optional<QString> text(const QString& name) const;

    // Arrays (strings also answer length(), as in script).
    qsizetype length() const;
    JsonValue at(qsizetype index) const; // Undefined when out of range

    // Object member names in literal order (empty for a non-object).
    QStringList keys() const;

    // The value as the script engine would turn it into text: strings as they
    // are, numbers in script number form (1, 1.5, 1e+21), true/false, "null",
    // objects and arrays in compact JSON; Undefined gives "".
    QString toText() const;
    double toNumber() const;

private:
    struct Node;
    explicit JsonValue(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> m_node;
    friend class JsonReader;
    friend class LiteralParser;
};

// ParseObject / Load / Read of the bridge and the record and remote classes.
class JsonReader {
public:
    // Parses one object literal (any value is accepted at the top). Bad input
    // (unterminated text, too deep nesting, invalid UTF-8 from a byte source,
    // trailing garbage) gives nullopt and, when asked, an error text.
    static std::optional<JsonValue> parse(const QString& text, QString* error = nullptr);
    static std::optional<JsonValue> parseUtf8(const QByteArray& bytes, QString* error = nullptr);

    // Load keeps the parsed value as "Data"; it returns false on bad input.
    bool Load(const QString& text);
    // Reads a path over Data: "Data.errcode", "Data.datalist.length",
    // "Data.datalist[3].a". A path whose last member is absent gives "";
    // a path through an absent member, a bad path or no loaded data gives nullopt.
    std::optional<QString> Read(const QString& path) const;
    const JsonValue& data() const { return m_data; }

    // Maximum nesting depth accepted by the parser.
    static constexpr int MaxDepth = 256;

private:
    JsonValue m_data;
    bool m_loaded = false;
};

// Escapes text as the inside of a JSON string ("" quotes not included): quote,
// backslash and control characters. Used to build JSON results.
QString jsonEscape(const QString& text);
// Escapes text as a JavaScript single-quoted string literal, quotes included,
// safe inside a <script> element too. Used to build callback scripts.
QString jsStringLiteral(const QString& text);

} // namespace movari
