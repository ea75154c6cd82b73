#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace movari {

// A value read from a script object literal: standard JSON, unquoted keys and
// single-quoted strings (see JsonParser). Data only: nothing is ever
// evaluated. Values are immutable and cheap to copy (shared tree).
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

    // A number as script turns it into text (Number.prototype.toString): the
    // shortest digits that read back as the same double, laid out by exponent.
    static QString numberText(double value);

private:
    // The tree's node; defined in JsonNode.h for the parser and the path reader.
    struct Node;
    explicit JsonValue(std::shared_ptr<const Node> node);
    static JsonValue fromNode(Node&& node);

    std::shared_ptr<const Node> m_node;
    friend class JsonParser;
    friend class JsonPath;
};

} // namespace movari
