#pragma once

#include "core/JsonReader.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace movari {

// Reads the members of a request's data object the way the statements use
// them. A member that is absent, or a value that its column cannot take,
// throws StoreError: the failing step of the caller's failure style.
class RequestMembers {
public:
    explicit RequestMembers(const JsonValue& data) : m_data(data) {}

    // A record made from an element of a list (a server reply, the console's
    // visitor list): members the element lacks read as empty text, and the
    // named members are taken from the request instead of the element.
    static RequestMembers element(const JsonValue& element, const JsonValue& request,
                                  std::initializer_list<const char*> fromRequest);

    const JsonValue& data() const { return m_data; }
    bool has(const QString& name) const { return lookup(name).has_value(); }
    std::optional<QString> lookup(const QString& name) const;

    // The member as text.
    QString text(const QString& name) const;
    // The member as a value for a number column: a whole number or a decimal.
    QVariant number(const QString& name) const;
    // The member for a date-time column: stored form, or null for empty text.
    QVariant dateTime(const QString& name) const;
    // The member as a whole number (paging members).
    qint64 whole(const QString& name) const;

    // The same conversions for texts that come from elsewhere (rows, lists).
    static QVariant toNumber(const QString& text);
    static std::optional<QVariant> numberOf(const QString& text);
    static QVariant toDateTime(const QString& text);
    static std::optional<qint64> wholeOf(const QString& text);

private:
    JsonValue m_data;
    bool m_absentIsEmpty = false;
    QHash<QString, std::optional<QString>> m_overrides;
};

} // namespace movari
