/*
 * Parses script-style object literals into trees of immutable nodes and turns values back into
 * text, numbers and compact JSON following script conversion rules. LiteralParser advances one
 * position through a QString and builds each Node bottom-up. It then hands each node to a
 * JsonValue as a shared pointer to const, so copies of a value share one tree. JsonReader::parse
 * and parseUtf8 wrap the parser; Load keeps one parsed document and Read walks "Data" paths over
 * it. numberText and appendJson supply number text and JSON for toText, while jsonEscape and
 * jsStringLiteral escape text through a shared run-copying helper.
 */
#include "JsonReader.h"

#include <QHash>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace movari {

// One node shape serves every kind of value: only the fields that match type are filled, and a
// node is not changed once wrapped by make.
struct JsonValue::Node {
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    QString string;
    std::vector<JsonValue> items;                       // Array
    std::vector<std::pair<QString, JsonValue>> members; // Object, in literal order
    // Left empty for small objects; once built it must map every name to its position in members,
    // which parseObject keeps in step.
    QHash<QString, qsizetype> index;                    // Object member positions, for larger objects

    // Gives a member's position or -1, through the hash when it exists and a linear scan
    // otherwise.
    qsizetype find(const QString& name) const {
        if (!index.isEmpty())
            return index.value(name, -1);
        for (qsizetype i = 0; i < qsizetype(members.size()); ++i) {
            if (members[size_t(i)].first == name)
                return i;
        }
        return -1;
    }
};

namespace {

// Objects with more members than this get a hash index for member lookups.
constexpr qsizetype IndexThreshold = 12;

// Script number to text (Number.prototype.toString with radix 10): the
// shortest digits that read back as the same double, laid out by exponent.
QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero also prints as "0", as the script does.
    if (value == 0)
        return QStringLiteral("0"); // also -0
    char buffer[64];
    // With no precision given, to_chars yields the shortest digits that read back as the same
    // double, e.g. 12.5 gives "1.25e+01".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, size_t(result.ptr - buffer));
    // sci is "[-]d[.ddd]e[+-]xx"
    const bool negative = sci.front() == '-';
    const size_t e = sci.find('e');
    std::string digits;
    // Collects the significant digits without sign and point: "1.25e+01" gives "125".
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    }
    int exponent = 0;
    // The '+' is skipped before reading the exponent; a '-' is left for from_chars to read.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = int(digits.size());
    const int n = exponent + 1; // value = 0.digits × 10^n
    std::string out = negative ? "-" : "";
    // Integer layout, zero-padded up to 21 digits: 1500 gives digits "15", n=4, so "1500".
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
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Declared ahead because toText and appendJson call each other for nested values.
void appendJson(QString& out, const JsonValue& value);

// The script's line terminators; they also end a // comment.
bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Script white space: tab, vertical tab, form feed, space, no-break space, byte-order mark, the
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

bool isIdentifierStart(char16_t c) {
    // ASCII letters are tested by folding case with 0x20, so 'A' (0x41) compares as 'a' (0x61);
    // beyond ASCII, QChar decides what is a letter.
    return c == u'$' || c == u'_' || (c < 0x80 ? ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') : QChar(c).isLetter());
}

bool isIdentifierPart(char16_t c) {
    if (isIdentifierStart(c) || (c >= u'0' && c <= u'9'))
        return true;
    if (c < 0x80)
        return false;
    // Beyond ASCII, ZWNJ, ZWJ, combining marks, decimal digits and connector punctuation may
    // continue a name but not start one.
    const auto category = QChar(c).category();
    return c == 0x200C || c == 0x200D || category == QChar::Mark_NonSpacing ||
           category == QChar::Mark_SpacingCombining || category == QChar::Number_DecimalDigit ||
           category == QChar::Punctuation_Connector;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Gives -1 for every non-hex unit, including the 0 that peek returns at the end, so hex loops
    // stop there.
    return -1;
}

} // namespace

// Reads one literal value. Nesting is tracked against MaxDepth so that a deep
// input ends with an error instead of exhausting the stack.
class LiteralParser {
public:
    // m_text is a reference, so the text must outlive the parser; JsonReader::parse keeps both on
    // its own stack.
    explicit LiteralParser(const QString& text) : m_text(text), m_pos(0) {}

    // Succeeds only when nothing but space and comments follows the value. The error text carries
    // the offset where parsing stopped: "1 2" gives "unexpected text after the value at offset 2".
    std::optional<JsonValue> parseDocument(QString* error) {
        std::optional<JsonValue> value;
        if (skipSpace()) {
            value = parseValue(0);
            if (value && skipSpace() && m_pos < m_text.size())
                fail(QStringLiteral("unexpected text after the value"));
        }
        // The recorded message, not the presence of a value, decides the result, so trailing text
        // fails even after a good value.
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error + QStringLiteral(" at offset ") + QString::number(m_pos);
            return std::nullopt;
        }
        return value;
    }

private:
    using Node = JsonValue::Node;
    using Type = JsonValue::Type;

    // Keeps only the first message, so the innermost cause is reported. In "+-1" the "bad number"
    // from parseNumber survives, and the later sign message is dropped.
    bool fail(const QString& message) {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    // Past the end it returns 0, which no character test here accepts, so callers may look ahead
    // without checking bounds.
    char16_t peek(qsizetype ahead = 0) const {
        const qsizetype at = m_pos + ahead;
        return at < m_text.size() ? m_text.at(at).unicode() : char16_t(0);
    }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace() {
        while (!atEnd()) {
            const char16_t c = peek();
            if (isScriptSpace(c)) {
                ++m_pos;
            } else if (c == u'/' && peek(1) == u'/') {
                // Stops before the line terminator; the next pass consumes it as space.
                while (!atEnd() && !isLineTerminator(peek()))
                    ++m_pos;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                if (end < 0) {
                    // Moving to the end puts the text length in the error offset.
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

    static JsonValue make(Node&& node) { return JsonValue(std::make_shared<const Node>(std::move(node))); }

    std::optional<JsonValue> parseValue(int depth) {
        if (atEnd()) {
            fail(QStringLiteral("unexpected end of text"));
            return std::nullopt;
        }
        const char16_t c = peek();
        if (c == u'{' || c == u'[') {
            // depth counts the containers already open and is checked before entering one, so
            // MaxDepth nested brackets pass and one more fails.
            if (depth >= JsonReader::MaxDepth) {
                fail(QStringLiteral("nesting too deep"));
                return std::nullopt;
            }
            return c == u'{' ? parseObject(depth + 1) : parseArray(depth + 1);
        }
        if (c == u'"' || c == u'\'') {
            JsonValue::Node node;
            node.type = Type::String;
            if (!parseString(node.string))
                return std::nullopt;
            return make(std::move(node));
        }
        // Space and comments may follow the sign: "- 5" reads as -5 and "-Infinity" as negative
        // infinity. "-x" fails, because the name is read but is not Infinity or NaN.
        if (c == u'-' || c == u'+') {
            // A sign applies to a number, Infinity or NaN only.
            ++m_pos;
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
            JsonValue::Node node;
            node.type = Type::Number;
            // The sign is applied after the magnitude is read, so "-0x10" gives -16 and "-NaN"
            // stays NaN.
            node.number = c == u'-' ? -*number : *number;
            return make(std::move(node));
        }
        // A leading point is allowed, so ".5" reads as 0.5.
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            const auto number = parseNumber();
            if (!number)
                return std::nullopt;
            JsonValue::Node node;
            node.type = Type::Number;
            node.number = *number;
            return make(std::move(node));
        }
        if (isIdentifierStart(c)) {
            const QString word = parseIdentifier();
            JsonValue::Node node;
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
            return make(std::move(node));
        }
        fail(QStringLiteral("unexpected character"));
        return std::nullopt;
    }

    // Names may be quoted strings, bare names (reserved words included, kept as text) or numbers
    // in numberText form. {1.50: x} names the member "1.5" and {0x10: x} names it "16". One
    // trailing comma, as in "{a:1,}", loops back to meet '}'.
    std::optional<JsonValue> parseObject(int depth) {
        ++m_pos; // {
        Node node;
        node.type = Type::Object;
        while (true) {
            if (!skipSpace())
                return std::nullopt;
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
                key = numberText(*number);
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
            // A repeated name keeps its first position and takes the last value, as in script.
            const qsizetype existing = node.find(key);
            if (existing >= 0) {
                // With {a:1, b:2, a:3} the members stay in the order a, b, and a holds 3; no
                // position changes, so the index needs no update.
                node.members[size_t(existing)].second = *value;
            } else {
                node.members.emplace_back(std::move(key), std::move(*value));
                // The hash is built once the member count passes IndexThreshold: on the 13th new
                // name every existing position is entered, and later names add only themselves.
                if (!node.index.isEmpty() || qsizetype(node.members.size()) > IndexThreshold) {
                    if (node.index.isEmpty()) {
                        for (qsizetype i = 0; i < qsizetype(node.members.size()); ++i)
                            node.index.insert(node.members[size_t(i)].first, i);
                    } else {
                        node.index.insert(node.members.back().first, qsizetype(node.members.size()) - 1);
                    }
                }
            }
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
        return make(std::move(node));
    }

    // Holes are refused, so "[,1]" and "[1,,2]" fail with "empty array element". A single trailing
    // comma, as in "[1,]", still gives one element.
    std::optional<JsonValue> parseArray(int depth) {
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
        return make(std::move(node));
    }

    QString parseIdentifier() {
        const qsizetype start = m_pos;
        // The caller has already checked that the first unit can start a name, so it is taken
        // without a test.
        ++m_pos;
        while (!atEnd() && isIdentifierPart(peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // Decimal (with fraction and exponent), hexadecimal "0x" and legacy octal "017".
    std::optional<double> parseNumber() {
        const qsizetype start = m_pos;
        // Hex digits accumulate in a double, so a long run rounds instead of overflowing. "0x"
        // alone and "0x1g" fail.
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
        // Legacy octal: "017" reads as 15. A run holding an 8 or 9, like "019", is not octal and
        // falls through to decimal as 19.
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
        std::string digits;
        int intDigits = 0; // significant digits before the point, to tell overflow from underflow
        bool seenNonZero = false;
        auto takeDigits = [&](bool integerPart) {
            qsizetype count = 0;
            while (peek() >= u'0' && peek() <= u'9') {
                const char d = char(peek());
                seenNonZero = seenNonZero || d != '0';
                if (integerPart && seenNonZero)
                    ++intDigits;
                digits.push_back(d);
                ++m_pos;
                ++count;
            }
            return count;
        };
        // count covers digits on both sides of the point, so "5." and ".5" pass but a lone "."
        // fails.
        qsizetype count = takeDigits(true);
        if (peek() == u'.') {
            digits.push_back('.');
            ++m_pos;
            count += takeDigits(false);
        }
        if (count == 0) {
            // Rewinding puts the error offset at the start of the number.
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
                // The exponent value is used only to choose Infinity or 0 after an overflow, so
                // capping its growth avoids integer overflow without changing that choice. Every
                // digit still goes into digits for from_chars.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (peek() - u'0');
                ++m_pos;
            }
            if (m_pos == expStart) {
                fail(QStringLiteral("bad number exponent"));
                return std::nullopt;
            }
            if (negativeExp)
                exponent = -exponent;
        }
        // A number run into a name, like "12px", is refused rather than split.
        if (isIdentifierPart(peek())) {
            fail(QStringLiteral("bad number"));
            return std::nullopt;
        }
        double value = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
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

    // The opening quote, single or double, is the only one that closes; the other kind is plain
    // text inside. Raw CR and LF are refused, but a raw U+2028 or U+2029 is kept.
    bool parseString(QString& out) {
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
                // Plain units are copied as one slice rather than one at a time.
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
            // Backslash followed by CR LF is one continuation and adds nothing.
            case u'\r':
                if (peek() == u'\n')
                    ++m_pos;
                break; // line continuation
            case u'\n':
            case 0x2028:
            case 0x2029:
                break; // line continuation
            case u'x': {
                // Exactly two hex digits are required: "\x41" adds the unit 0x41, "\x4" fails.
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
                    // A first digit of 0–3 allows two more digits and 4–7 only one, so the value
                    // never passes 0377 (255). "\101" gives 65; "\477" gives 39 followed by a
                    // literal '7'.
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

    bool parseUnicodeEscape(QString& out) {
        if (peek() == u'{') {
            ++m_pos;
            char32_t code = 0;
            qsizetype count = 0;
            while (hexValue(peek()) >= 0) {
                code = code * 16 + char32_t(hexValue(peek()));
                // Checking inside the loop stops the code from overflowing on a long digit run.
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

    // Borrowed text and position; m_error holds the first failure message.
    const QString& m_text;
    qsizetype m_pos;
    QString m_error;
};

// --- JsonValue ---

JsonValue::JsonValue() = default;

// The node is shared, not copied, so copies of a value point at the same tree.
JsonValue::JsonValue(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

JsonValue::Type JsonValue::type() const {
    // A null node stands for undefined, which makes a default-constructed value undefined.
    return m_node ? m_node->type : Type::Undefined;
}

bool JsonValue::has(const QString& name) const {
    return isObject() && m_node->find(name) >= 0;
}

JsonValue JsonValue::member(const QString& name) const {
    if (!isObject())
        return {};
    const qsizetype i = m_node->find(name);
    // An absent member gives undefined, as does any lookup on a non-object.
    return i >= 0 ? m_node->members[size_t(i)].second : JsonValue();
}

// Tells absent from present: an absent name gives nullopt, while a member holding undefined gives
// an empty string.
std::optional<QString> JsonValue::text(const QString& name) const {
    if (!isObject())
        return std::nullopt;
    const qsizetype i = m_node->find(name);
    if (i < 0)
        return std::nullopt;
    return m_node->members[size_t(i)].second.toText();
}

qsizetype JsonValue::length() const {
    switch (type()) {
    case Type::Array:
        return qsizetype(m_node->items.size());
    case Type::String:
        // String length counts UTF-16 units, so a character outside the BMP counts 2.
        return m_node->string.size();
    default:
        return 0;
    }
}

JsonValue JsonValue::at(qsizetype index) const {
    // An index outside the array, or a non-array, gives undefined.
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

// Script-like text for each type: undefined becomes empty, numbers use numberText, and arrays and
// objects become compact JSON through appendJson.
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

// Script conversion: true is 1, false is 0, null is 0, and undefined, arrays and objects are NaN.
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
        // A sign never combines with hex here: "-0x1F" is NaN, while unsigned "0x1F" reaches the
        // parser and gives 31.
        if (digits == 1 && trimmed.mid(1, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<double>::quiet_NaN();
        // Leading zeros are stripped so text stays decimal: "017" reads as 17, not octal 15, and
        // "-007" becomes "-7". A lone "0" is kept.
        while (trimmed.size() > digits + 1 && trimmed.at(digits) == u'0' && trimmed.at(digits + 1).isDigit())
            trimmed.remove(digits, 1);
        if (trimmed.contains(u'/'))
            return std::numeric_limits<double>::quiet_NaN(); // no comments in a number
        // Any other literal form fails here and gives NaN: "1 2" fails to parse and "true" is not
        // a Number. "Infinity" and "1e3" are numbers.
        const auto parsed = JsonReader::parse(trimmed);
        if (parsed && parsed->type() == Type::Number)
            return parsed->m_node->number;
        return std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

namespace {

// Writes compact JSON with no spaces and members in literal order.
void appendJson(QString& out, const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::Undefined:
        // Undefined reaches this only as an array element, because object members skip it and
        // toText handles undefined itself.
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
        out += QLatin1Char('"') + jsonEscape(value.toText()) + QLatin1Char('"');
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
        for (const QString& key : value.keys()) {
            const JsonValue member = value.member(key);
            if (member.isUndefined())
                continue; // JSON.stringify leaves undefined members out
            if (!first)
                out += QLatin1Char(',');
            first = false;
            out += QLatin1Char('"') + jsonEscape(key) + QLatin1String("\":");
            appendJson(out, member);
        }
        out += QLatin1Char('}');
        break;
    }
    default:
        // Null and Bool use their toText forms "null", "true" and "false".
        out += value.toText();
    }
}

} // namespace

// --- JsonReader ---

std::optional<JsonValue> JsonReader::parse(const QString& text, QString* error) {
    LiteralParser parser(text);
    return parser.parseDocument(error);
}

// The whole byte array is decoded first; one invalid sequence fails the input with "invalid UTF-8"
// and no offset.
std::optional<JsonValue> JsonReader::parseUtf8(const QByteArray& bytes, QString* error) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("invalid UTF-8");
        return std::nullopt;
    }
    return parse(text, error);
}

// A failed load also clears earlier data, so Read gives nullopt until a later Load succeeds.
bool JsonReader::Load(const QString& text) {
    auto value = parse(text);
    m_loaded = value.has_value();
    m_data = value ? *value : JsonValue();
    return m_loaded;
}

// Walks a path beginning with "Data" over the loaded value. "Data.list[2].name" reads an element's
// member and "Data.s.length" a length. An absent last member gives "", while a step through
// undefined or null, or a malformed path, gives nullopt.
std::optional<QString> JsonReader::Read(const QString& path) const {
    if (!m_loaded || !path.startsWith(QLatin1String("Data")))
        return std::nullopt;
    JsonValue current = m_data;
    // Position 4 is just past "Data"; "Datax" stops at 'x' with nullopt.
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
            if (pos >= size || !isIdentifierStart(path.at(pos).unicode()))
                return std::nullopt;
            while (pos < size && isIdentifierPart(path.at(pos).unicode()))
                ++pos;
            key = path.mid(start, pos - start);
        } else if (path.at(pos) == u'[') {
            // The first ']' after '[' ends the key, and the inside is parsed as a literal, so 'odd
            // key' with quotes and escapes works.
            const qsizetype close = path.indexOf(u']', pos);
            if (close < 0)
                return std::nullopt;
            const QString inside = path.mid(pos + 1, close - pos - 1).trimmed();
            pos = close + 1;
            const auto keyValue = JsonReader::parse(inside);
            if (!keyValue)
                return std::nullopt;
            if (keyValue->type() == JsonValue::Type::Number) {
                const double number = keyValue->toNumber();
                // Only whole numbers from 0 up to 2^53 are indexes; [1.5] looks up the member
                // "1.5" by its number text.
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
            // Only canonical decimal text becomes an index: "3" does, "03" and "+3" stay names and
            // find nothing in an array.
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
            current = JsonValue(std::make_shared<const JsonValue::Node>(std::move(node)));
        } else if (current.isArray()) {
            current = isIndex ? current.at(index) : JsonValue();
        } else if (current.type() == JsonValue::Type::String) {
            // A string index yields one UTF-16 unit; past the end it yields undefined.
            if (isIndex && index < current.length()) {
                JsonValue::Node node;
                node.type = JsonValue::Type::String;
                node.string = current.toText().mid(index, 1);
                current = JsonValue(std::make_shared<const JsonValue::Node>(std::move(node)));
            } else {
                current = JsonValue();
            }
        } else {
            current = current.member(key);
        }
    }
    // The reached value as text; undefined becomes an empty string.
    return current.toText();
}

// --- escaping ---

namespace {

// 0xD800–0xDBFF, the first half of a surrogate pair.
bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
// 0xDC00–0xDFFF, the second half of a surrogate pair.
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void appendUnicodeEscape(QString& out, char16_t c) {
    static const char hex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
    out.append(QLatin1String(escape, 6));
}

// True when the UTF-16 unit at i is half of a broken surrogate pair.
bool isLoneSurrogate(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (isHighSurrogate(c))
        return i + 1 >= text.size() || !isLowSurrogate(text[i + 1].unicode());
    if (isLowSurrogate(c))
        return i == 0 || !isHighSurrogate(text[i - 1].unicode());
    return false;
}

// Copies text into out, runs of characters that need no escape in one piece;
// escape(out, c) writes the escape of a character for which needs(c) holds and
// returns false when the character is to be copied after all.
template <typename Needs, typename Escape> void escapeInto(QString& out, QStringView text, Needs needs, Escape escape) {
    // runStart marks the first unit not yet copied. When escape returns false, runStart stays put,
    // so the unit is copied later with its run.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needs(c))
            continue;
        if (!escape(out, c, i, runStart))
            continue;
        runStart = i + 1;
    }
    // Copies whatever run is left after the last escape.
    out.append(text.mid(runStart));
}

// Flushes the pending run [runStart, i) before an escape is written.
void flushRun(QString& out, QStringView text, qsizetype i, qsizetype runStart) {
    out.append(text.mid(runStart, i - runStart));
}

} // namespace

QString jsonEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    const QStringView view(text);
    const auto needs = [](char16_t c) {
        // (c & 0xF800) == 0xD800 matches the whole surrogate range 0xD800–0xDFFF; whether a pair
        // is intact is decided in the escape step.
        return c < 0x20 || c == u'"' || c == u'\\' || c == 0x2028 || c == 0x2029 || (c & 0xF800) == 0xD800;
    };
    escapeInto(out, view, needs, [&](QString& o, char16_t c, qsizetype i, qsizetype runStart) {
        // Valid surrogate pairs stay as they are.
        if ((c & 0xF800) == 0xD800 && !isLoneSurrogate(view, i))
            return false;
        flushRun(o, view, i, runStart);
        switch (c) {
        case u'"':
            o.append(QLatin1String("\\\""));
            break;
        case u'\\':
            o.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            o.append(QLatin1String("\\n"));
            break;
        case u'\r':
            o.append(QLatin1String("\\r"));
            break;
        case u'\t':
            o.append(QLatin1String("\\t"));
            break;
        case u'\b':
            o.append(QLatin1String("\\b"));
            break;
        case u'\f':
            o.append(QLatin1String("\\f"));
            break;
        default:
            // Other control characters, the script line separators and
            // broken surrogate halves, so the result is valid JSON and script.
            appendUnicodeEscape(o, c);
        }
        return true;
    });
    return out;
}

// Wraps the text in single quotes. It escapes the quote, backslash, control characters, DEL, '<',
// the line separators and broken surrogate halves, and copies other non-ASCII text as is.
QString jsStringLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    out.append(QLatin1Char('\''));
    const QStringView view(text);
    // Inside single quotes a double quote needs no escape; JSON answers are full of them.
    const auto needs = [](char16_t c) {
        if (c < 0x80)
            return c < 0x20 || c == u'\'' || c == u'\\' || c == u'<' || c == 0x7F;
        return c == 0x2028 || c == 0x2029 || (c & 0xF800) == 0xD800;
    };
    escapeInto(out, view, needs, [&](QString& o, char16_t c, qsizetype i, qsizetype runStart) {
        // Halves of an intact surrogate pair are copied unchanged, as in jsonEscape.
        if ((c & 0xF800) == 0xD800 && !isLoneSurrogate(view, i))
            return false;
        flushRun(o, view, i, runStart);
        switch (c) {
        case u'\'':
            o.append(QLatin1String("\\'"));
            break;
        case u'\\':
            o.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            o.append(QLatin1String("\\n"));
            break;
        case u'\r':
            o.append(QLatin1String("\\r"));
            break;
        case u'\t':
            o.append(QLatin1String("\\t"));
            break;
        case u'<':
            // "</script" and "<!--" must not appear when the script sits in a page.
            o.append(QLatin1String("\\x3C"));
            break;
        default:
            appendUnicodeEscape(o, c);
        }
        return true;
    });
    out.append(QLatin1Char('\''));
    return out;
}

} // namespace movari
