#pragma once

#include "core/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace movari {

// Reads what a script object literal allows, as data only: standard JSON,
// unquoted and numeric member names, single-quoted strings with the script's
// escapes, hexadecimal and legacy octal numbers, NaN and Infinity, undefined,
// trailing commas and comments. A name that would be a variable or a call is
// refused: nothing is ever evaluated.
class JsonParser {
public:
    // Maximum nesting depth accepted: a deeper input ends with an error
    // instead of exhausting the stack.
    static constexpr int MaxDepth = 256;

    // Parses one literal (any value is accepted at the top). Bad input
    // (unterminated text, too deep nesting, invalid UTF-8 from a byte source,
    // trailing garbage) gives nullopt and, when asked, an error text.
    static std::optional<JsonValue> parse(const QString& text, QString* error = nullptr);
    static std::optional<JsonValue> parseUtf8(const QByteArray& bytes, QString* error = nullptr);

    // Script identifier characters, for member names here and in paths.
    static bool isIdentifierStart(char16_t c);
    static bool isIdentifierPart(char16_t c);

private:
    using Node = JsonValue::Node;
    using Type = JsonValue::Type;

    explicit JsonParser(const QString& text) : m_text(text) {}

    std::optional<JsonValue> parseDocument(QString* error);
    bool fail(const QString& message);

    char16_t peek(qsizetype ahead = 0) const {
        const qsizetype at = m_pos + ahead;
        return at < m_text.size() ? m_text.at(at).unicode() : char16_t(0);
    }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace();

    std::optional<JsonValue> parseValue(int depth);
    std::optional<JsonValue> parseObject(int depth);
    std::optional<JsonValue> parseArray(int depth);
    QString parseIdentifier();
    // Decimal (with fraction and exponent), hexadecimal "0x" and legacy octal "017".
    std::optional<double> parseNumber();
    bool parseString(QString& out);
    bool parseUnicodeEscape(QString& out);

    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

} // namespace movari
