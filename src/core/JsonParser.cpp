/*
 * Parses JSON-like text by script literal rules into a JsonValue tree: besides JSON it takes
 * comments, single-quoted strings, bare and numeric member names, trailing commas, hexadecimal and
 * legacy octal numbers, signs, Infinity, NaN, undefined and script string escapes. parseDocument
 * drives a recursive descent through parseValue, parseObject, parseArray, parseString and
 * parseNumber, which share the cursor m_pos and the error m_error. Any step that fails calls fail
 * and returns nullopt or false, and every caller returns at once, so the first message and its
 * offset are what is reported.
 */
#include "core/JsonParser.h"

#include "core/JsonNode.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace movari {

namespace {

// The script line terminators: LF, CR, U+2028 and U+2029.
bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Script whitespace: tab, vertical tab, form feed, space, no-break space, byte order mark, the
// line terminators and any other Unicode space separator.
bool isScriptSpace(char16_t c) {
    switch (c) {
    case u'\t':
    case 0x0B:
    case 0x0C:
    case u' ':
    case 0xA0:
    case 0xFEFF:
        return true;
    default:
        return isLineTerminator(c) || (c > 0x7F && QChar(c).category() == QChar::Separator_Space);
    }
}

// Returns -1 for a non-hex character, so callers use it both as the test and as the digit value.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::optional<JsonValue> JsonParser::parse(const QString& text, QString* error) {
    JsonParser parser(text);
    return parser.parseDocument(error);
}

std::optional<JsonValue> JsonParser::parseUtf8(const QByteArray& bytes, QString* error) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Malformed UTF-8 rejects the whole text instead of parsing replacement characters.
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("invalid UTF-8");
        return std::nullopt;
    }
    return parse(text, error);
}

// ASCII letters are tested by setting bit 0x20, which folds 'A' (0x41) to 'a' (0x61) and leaves
// every non-letter outside a..z.
bool JsonParser::isIdentifierStart(char16_t c) {
    return c == u'$' || c == u'_' || (c < 0x80 ? ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') : QChar(c).isLetter());
}

// Digits, U+200C, U+200D, combining marks, other decimal digits and connector punctuation may
// continue a name but not start one.
bool JsonParser::isIdentifierPart(char16_t c) {
    if (isIdentifierStart(c) || (c >= u'0' && c <= u'9'))
        return true;
    if (c < 0x80)
        return false;
    const auto category = QChar(c).category();
    return c == 0x200C || c == 0x200D || category == QChar::Mark_NonSpacing ||
           category == QChar::Mark_SpacingCombining || category == QChar::Number_DecimalDigit ||
           category == QChar::Punctuation_Connector;
}

std::optional<JsonValue> JsonParser::parseDocument(QString* error) {
    std::optional<JsonValue> value;
    // Empty or all-blank text reaches parseValue at the end and fails with "unexpected end of
    // text".
    if (skipSpace()) {
        value = parseValue(0);
        if (value && skipSpace() && m_pos < m_text.size())
            fail(QStringLiteral("unexpected text after the value"));
    }
    // Success is decided by m_error, not by the value, so trailing text after a valid value still
    // fails; the offset is where the cursor stopped.
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error + QStringLiteral(" at offset ") + QString::number(m_pos);
        return std::nullopt;
    }
    return value;
}

bool JsonParser::fail(const QString& message) {
    // Only the first message is kept: in "-.", parseNumber reports "bad number" and the sign's own
    // message is dropped.
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

// Returns false only for an unterminated block comment, after moving the cursor to the end. A line
// comment stops before its terminator, which the next pass skips as space.
bool JsonParser::skipSpace() {
    while (!atEnd()) {
        const char16_t c = peek();
        if (isScriptSpace(c)) {
            ++m_pos;
        } else if (c == u'/' && peek(1) == u'/') {
            while (!atEnd() && !isLineTerminator(peek()))
                ++m_pos;
        } else if (c == u'/' && peek(1) == u'*') {
            const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
            if (end < 0) {
                m_pos = m_text.size();
                return fail(QStringLiteral("unterminated comment"));
            }
            m_pos = end + 2;
        } else {
            break;
        }
    }
    return true;
}

std::optional<JsonValue> JsonParser::parseValue(int depth) {
    if (atEnd()) {
        fail(QStringLiteral("unexpected end of text"));
        return std::nullopt;
    }
    const char16_t c = peek();
    if (c == u'{' || c == u'[') {
        // The check comes before the container is entered, so no more than MaxDepth containers
        // nest and recursion stays bounded.
        if (depth >= MaxDepth) {
            fail(QStringLiteral("nesting too deep"));
            return std::nullopt;
        }
        return c == u'{' ? parseObject(depth + 1) : parseArray(depth + 1);
    }
    if (c == u'"' || c == u'\'') {
        Node node;
        node.type = Type::String;
        if (!parseString(node.string))
            return std::nullopt;
        return JsonValue::fromNode(std::move(node));
    }
    if (c == u'-' || c == u'+') {
        // A sign applies to a number, Infinity or NaN only.
        ++m_pos;
        // Blanks and comments may follow the sign: "- 5" gives -5 and "+Infinity" gives Infinity,
        // while "-true" and "--5" fail.
        if (!skipSpace())
            return std::nullopt;
        std::optional<double> number;
        if (isIdentifierStart(peek())) {
            const QString word = parseIdentifier();
            if (word == QLatin1String("Infinity"))
                number = std::numeric_limits<double>::infinity();
            else if (word == QLatin1String("NaN"))
                number = std::numeric_limits<double>::quiet_NaN();
        } else {
            number = parseNumber();
        }
        if (!number) {
            fail(QStringLiteral("a sign must precede a number"));
            return std::nullopt;
        }
        Node node;
        node.type = Type::Number;
        node.number = c == u'-' ? -*number : *number;
        return JsonValue::fromNode(std::move(node));
    }
    // A leading point is allowed: ".5" reads as 0.5.
    if ((c >= u'0' && c <= u'9') || c == u'.') {
        const auto number = parseNumber();
        if (!number)
            return std::nullopt;
        Node node;
        node.type = Type::Number;
        node.number = *number;
        return JsonValue::fromNode(std::move(node));
    }
    if (isIdentifierStart(c)) {
        const QString word = parseIdentifier();
        Node node;
        if (word == QLatin1String("true") || word == QLatin1String("false")) {
            node.type = Type::Bool;
            node.boolean = word == QLatin1String("true");
        } else if (word == QLatin1String("null")) {
            node.type = Type::Null;
        } else if (word == QLatin1String("undefined")) {
            node.type = Type::Undefined;
        } else if (word == QLatin1String("Infinity") || word == QLatin1String("NaN")) {
            node.type = Type::Number;
            node.number = word == QLatin1String("NaN") ? std::numeric_limits<double>::quiet_NaN()
                                                       : std::numeric_limits<double>::infinity();
        } else {
            // Any other name would be a variable or a call: never evaluated.
            fail(QStringLiteral("unexpected name '") + word + QLatin1Char('\''));
            return std::nullopt;
        }
        return JsonValue::fromNode(std::move(node));
    }
    fail(QStringLiteral("unexpected character"));
    return std::nullopt;
}

// The depth passed in already counts this object, and member values get the same depth, since
// parseValue adds one only for a nested container.
std::optional<JsonValue> JsonParser::parseObject(int depth) {
    ++m_pos; // {
    Node node;
    node.type = Type::Object;
    while (true) {
        if (!skipSpace())
            return std::nullopt;
        // A comma followed by "}" closes the object, so "{a:1,}" is accepted; when the text has
        // run out the else branch below reports an unterminated object.
        if (peek() == u'}') {
            ++m_pos;
            break;
        }
        QString key;
        const char16_t c = peek();
        if (c == u'"' || c == u'\'') {
            if (!parseString(key))
                return std::nullopt;
        } else if (isIdentifierStart(c)) {
            key = parseIdentifier();
        } else if ((c >= u'0' && c <= u'9') || c == u'.') {
            const auto number = parseNumber();
            if (!number)
                return std::nullopt;
            // A numeric name is stored as JsonValue::numberText of its value, not as written, so
            // 0x10 and 16 name the same member.
            key = JsonValue::numberText(*number);
        } else {
            fail(atEnd() ? QStringLiteral("unterminated object") : QStringLiteral("expected a member name"));
            return std::nullopt;
        }
        if (!skipSpace())
            return std::nullopt;
        if (peek() != u':') {
            fail(QStringLiteral("expected ':'"));
            return std::nullopt;
        }
        ++m_pos;
        if (!skipSpace())
            return std::nullopt;
        auto value = parseValue(depth);
        if (!value)
            return std::nullopt;
        // With {a:1,b:2,a:3}, members stay in order a, b and a holds 3.
        node.setMember(std::move(key), std::move(*value));
        if (!skipSpace())
            return std::nullopt;
        if (peek() == u',') {
            ++m_pos;
            continue;
        }
        if (peek() == u'}') {
            ++m_pos;
            break;
        }
        fail(atEnd() ? QStringLiteral("unterminated object") : QStringLiteral("expected ',' or '}'"));
        return std::nullopt;
    }
    return JsonValue::fromNode(std::move(node));
}

// A trailing comma is accepted ("[1,]" has one item), but holes such as "[,1]" or "[1,,2]" fail.
std::optional<JsonValue> JsonParser::parseArray(int depth) {
    ++m_pos; // [
    Node node;
    node.type = Type::Array;
    while (true) {
        if (!skipSpace())
            return std::nullopt;
        if (peek() == u']') {
            ++m_pos;
            break;
        }
        if (peek() == u',') {
            fail(QStringLiteral("empty array element"));
            return std::nullopt;
        }
        auto value = parseValue(depth);
        if (!value)
            return std::nullopt;
        node.items.push_back(std::move(*value));
        if (!skipSpace())
            return std::nullopt;
        if (peek() == u',') {
            ++m_pos;
            continue;
        }
        if (peek() == u']') {
            ++m_pos;
            break;
        }
        fail(atEnd() ? QStringLiteral("unterminated array") : QStringLiteral("expected ',' or ']'"));
        return std::nullopt;
    }
    return JsonValue::fromNode(std::move(node));
}

QString JsonParser::parseIdentifier() {
    const qsizetype start = m_pos;
    // The caller has already seen an identifier start, so the first character is taken unchecked.
    ++m_pos;
    while (!atEnd() && isIdentifierPart(peek()))
        ++m_pos;
    return m_text.mid(start, m_pos - start);
}

std::optional<double> JsonParser::parseNumber() {
    const qsizetype start = m_pos;
    // Hexadecimal: "0x1F" gives 31; digits accumulate in a double, so very long literals lose
    // precision instead of overflowing. "0x" alone or "0x1G" fails.
    if (peek() == u'0' && (peek(1) == u'x' || peek(1) == u'X')) {
        m_pos += 2;
        double value = 0;
        const qsizetype digitsStart = m_pos;
        while (hexValue(peek()) >= 0) {
            value = value * 16 + hexValue(peek());
            ++m_pos;
        }
        if (m_pos == digitsStart || isIdentifierPart(peek())) {
            fail(QStringLiteral("bad hexadecimal number"));
            return std::nullopt;
        }
        return value;
    }
    // A leading zero followed by digits is legacy octal when all digits are 0..7: "017" gives 15,
    // while "019" falls through and reads as decimal 19.
    if (peek() == u'0' && peek(1) >= u'0' && peek(1) <= u'9') {
        qsizetype end = m_pos + 1;
        bool octal = true;
        while (end < m_text.size() && m_text.at(end) >= u'0' && m_text.at(end) <= u'9') {
            octal = octal && m_text.at(end) <= u'7';
            ++end;
        }
        if (octal) {
            double value = 0;
            for (qsizetype i = m_pos + 1; i < end; ++i)
                value = value * 8 + (m_text.at(i).unicode() - u'0');
            m_pos = end;
            if (isIdentifierPart(peek())) {
                fail(QStringLiteral("bad number"));
                return std::nullopt;
            }
            return value;
        }
    }
    // Decimal literals are copied as ASCII into digits and converted by std::from_chars, which
    // ignores the locale; e.g. "1.5e3" gives 1500.
    std::string digits;
    int intDigits = 0; // significant digits before the point, to tell overflow from underflow
    bool seenNonZero = false;
    auto takeDigits = [&](bool integerPart) {
        qsizetype count = 0;
        while (peek() >= u'0' && peek() <= u'9') {
            const char d = char(peek());
            // Leading zeros are not counted: "0012.5" gives intDigits 2.
            seenNonZero = seenNonZero || d != '0';
            if (integerPart && seenNonZero)
                ++intDigits;
            digits.push_back(d);
            ++m_pos;
            ++count;
        }
        return count;
    };
    qsizetype count = takeDigits(true);
    if (peek() == u'.') {
        digits.push_back('.');
        ++m_pos;
        count += takeDigits(false);
    }
    // A lone "." has no digits: the cursor goes back to the start so the error offset points at
    // it.
    if (count == 0) {
        m_pos = start;
        fail(QStringLiteral("bad number"));
        return std::nullopt;
    }
    long long exponent = 0;
    if (peek() == u'e' || peek() == u'E') {
        digits.push_back('e');
        ++m_pos;
        if (peek() == u'+' || peek() == u'-') {
            digits.push_back(char(peek()));
            ++m_pos;
        }
        const qsizetype expStart = m_pos;
        const bool negativeExp = !digits.empty() && digits.back() == '-';
        while (peek() >= u'0' && peek() <= u'9') {
            digits.push_back(char(peek()));
            // Accumulation stops once the exponent reaches 100000000, keeping it far from
            // overflow; it is only used to tell overflow from underflow below.
            if (exponent < 100000000)
                exponent = exponent * 10 + (peek() - u'0');
            ++m_pos;
        }
        // "1e" or "1e+" without digits fails.
        if (m_pos == expStart) {
            fail(QStringLiteral("bad number exponent"));
            return std::nullopt;
        }
        if (negativeExp)
            exponent = -exponent;
    }
    // A number must not run into a name: "12px" fails.
    if (isIdentifierPart(peek())) {
        fail(QStringLiteral("bad number"));
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out of range: "1e400" gives magnitude 1 + 400 > 0, so Infinity; "1e-400" gives 1 - 400, so
    // 0; "0.5e400" has no integer digits but 0 + 400 still means Infinity.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as Infinity, too small as 0, as the script engine does.
        const long long magnitude = seenNonZero ? intDigits + exponent : -1;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        fail(QStringLiteral("bad number"));
        return std::nullopt;
    }
    return value;
}

// Either quote may open a string and only the same quote closes it, so "it's" needs no escape
// inside double quotes; raw CR or LF fails, while other characters, U+2028 included, are copied as
// they are.
bool JsonParser::parseString(QString& out) {
    const char16_t quote = peek();
    ++m_pos;
    out.clear();
    while (true) {
        if (atEnd())
            return fail(QStringLiteral("unterminated string"));
        const char16_t c = peek();
        if (c == quote) {
            ++m_pos;
            return true;
        }
        if (c == u'\n' || c == u'\r')
            return fail(QStringLiteral("line break in string"));
        if (c != u'\\') {
            // Copy the run of plain characters in one go.
            const qsizetype start = m_pos;
            while (!atEnd() && peek() != quote && peek() != u'\\' && peek() != u'\n' && peek() != u'\r')
                ++m_pos;
            out.append(QStringView(m_text).mid(start, m_pos - start));
            continue;
        }
        ++m_pos;
        if (atEnd())
            return fail(QStringLiteral("unterminated string"));
        const char16_t e = peek();
        ++m_pos;
        switch (e) {
        case u'b':
            out.append(QChar(u'\b'));
            break;
        case u'f':
            out.append(QChar(u'\f'));
            break;
        case u'n':
            out.append(QChar(u'\n'));
            break;
        case u'r':
            out.append(QChar(u'\r'));
            break;
        case u't':
            out.append(QChar(u'\t'));
            break;
        case u'v':
            out.append(QChar(u'\v'));
            break;
        // Backslash CR LF is one line continuation: nothing is appended and both terminators are
        // consumed.
        case u'\r':
            if (peek() == u'\n')
                ++m_pos;
            break; // line continuation
        case u'\n':
        case 0x2028:
        case 0x2029:
            break; // line continuation
        case u'x': {
            // "\x41" gives 4 * 16 + 1 = 65, 'A'; both digits are checked before the cursor moves.
            const int hi = hexValue(peek()), lo = hexValue(peek(1));
            if (hi < 0 || lo < 0)
                return fail(QStringLiteral("bad \\x escape"));
            m_pos += 2;
            out.append(QChar(char16_t(hi * 16 + lo)));
            break;
        }
        case u'u': {
            if (!parseUnicodeEscape(out))
                return false;
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') {
                // Legacy octal escape, up to three digits and at most \377.
                int value = e - u'0';
                // Digits 0..3 may take two more digits, 4..7 one more, keeping the value at most
                // 0377: "\101" gives (1 * 8 + 0) * 8 + 1 = 65, and in "\477" the last 7 stays
                // literal.
                const int maxDigits = e <= u'3' ? 2 : 1;
                for (int i = 0; i < maxDigits && peek() >= u'0' && peek() <= u'7'; ++i) {
                    value = value * 8 + (peek() - u'0');
                    ++m_pos;
                }
                out.append(QChar(char16_t(value)));
            } else {
                out.append(QChar(e)); // \' \" \\ \/ and any other character stand for themselves
            }
        }
    }
}

bool JsonParser::parseUnicodeEscape(QString& out) {
    if (peek() == u'{') {
        ++m_pos;
        char32_t code = 0;
        qsizetype count = 0;
        while (hexValue(peek()) >= 0) {
            code = code * 16 + char32_t(hexValue(peek()));
            if (code > 0x10FFFF)
                return fail(QStringLiteral("bad \\u escape"));
            ++m_pos;
            ++count;
        }
        if (count == 0 || peek() != u'}')
            return fail(QStringLiteral("bad \\u escape"));
        ++m_pos;
        const char32_t codes[1] = {code};
        out.append(QString::fromUcs4(codes, 1));
        return true;
    }
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(peek(i));
        if (digit < 0)
            return fail(QStringLiteral("bad \\u escape"));
        value = value * 16 + digit;
    }
    m_pos += 4;
    out.append(QChar(char16_t(value)));
    return true;
}

} // namespace movari
