/*
 * Resolves a request member from the element overrides first and then from the data object, and
 * converts its text for statement binding. text, number, dateTime and whole throw StoreError for
 * an absent or unconvertible member. lookup and the static numberOf and wholeOf report failure as
 * nullopt, for callers that pick their own default.
 */
#include "store/RequestMembers.h"

#include "store/DateTimeText.h"
#include "store/StoreError.h"

namespace movari {

RequestMembers RequestMembers::element(const JsonValue& element, const JsonValue& request,
                                       std::initializer_list<const char*> fromRequest) {
    RequestMembers record(element);
    record.m_absentIsEmpty = true;
    for (const char* name : fromRequest) {
        const QString key = QString::fromLatin1(name);
        // request.text may be nullopt; that override then hides the element's member and reads as
        // absent, so text() throws despite m_absentIsEmpty.
        record.m_overrides.insert(key, request.text(key));
    }
    return record;
}

std::optional<QString> RequestMembers::lookup(const QString& name) const {
    // An override wins even over a member that the element carries.
    const auto found = m_overrides.constFind(name);
    if (found != m_overrides.constEnd())
        return *found;
    auto value = m_data.text(name);
    // Only element records turn an absent member into empty text.
    if (!value && m_absentIsEmpty)
        return QString();
    return value;
}

QString RequestMembers::text(const QString& name) const {
    auto value = lookup(name);
    if (!value)
        throw StoreError(QStringLiteral("member %1 is absent").arg(name));
    return *value;
}

QVariant RequestMembers::number(const QString& name) const {
    return toNumber(text(name));
}

QVariant RequestMembers::dateTime(const QString& name) const {
    return toDateTime(text(name));
}

qint64 RequestMembers::whole(const QString& name) const {
    const auto value = wholeOf(text(name));
    if (!value)
        throw StoreError(QStringLiteral("member %1 is not a whole number").arg(name));
    return *value;
}

std::optional<QVariant> RequestMembers::numberOf(const QString& text) {
    // Digits with an optional sign, decimal point and exponent; blanks around.
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && trimmed.at(i).unicode() >= '0' && trimmed.at(i).unicode() <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-')))
        ++i;
    // For "-3.5e2": a sign, one digit on each side of the point, then an exponent, giving the
    // double -350; a lone "." or "e5" has no digits and is refused.
    qsizetype mantissa = digits();
    bool whole = true;
    if (i < n && trimmed.at(i) == QLatin1Char('.')) {
        ++i;
        whole = false;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (trimmed.at(i) == QLatin1Char('e') || trimmed.at(i) == QLatin1Char('E'))) {
        ++i;
        whole = false;
        if (i < n && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-')))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    // Trailing characters, as in "12px", reject the whole text.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    if (whole) {
        // Too many digits for qint64, such as twenty nines, fall through to a double.
        const qint64 value = trimmed.toLongLong(&ok);
        if (ok)
            return QVariant(value);
    }
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(value);
}

QVariant RequestMembers::toNumber(const QString& text) {
    auto value = numberOf(text);
    if (!value)
        throw StoreError(QStringLiteral("not a number: %1").arg(text));
    return *value;
}

QVariant RequestMembers::toDateTime(const QString& text) {
    if (text.trimmed().isEmpty())
        return QVariant();
    auto stored = DateTimeText::normalize(text);
    if (!stored)
        throw StoreError(QStringLiteral("not a date-time: %1").arg(text));
    return *stored;
}

std::optional<qint64> RequestMembers::wholeOf(const QString& text) {
    bool ok = false;
    // Only plain integers pass: " 42 " gives 42, while "4.0" or "1e3" give nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace movari
