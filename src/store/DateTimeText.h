#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace movari {

// Date-time texts as the console and the servers send them ("2016-5-6 10:21:60",
// "2016/05/06 10:21:59", "2016-05-06") and the one form the store keeps,
// "YYYY-MM-DD HH:MM:SS", which sorts and compares as text in SQL.
class DateTimeText {
public:
    // Reads year-month-day with "-" or "/", optionally followed by a blank (or
    // "T") and hour:minute[:second]. A second or minute of 60, which the
    // console sends at the turn of a minute, counts as 59. nullopt when the
    // text is not a date-time. The result holds the text's fields as they are
    // (time spec UTC: no time-zone conversion).
    static std::optional<QDateTime> parse(const QString& text);
    // The stored form of a parsed text; nullopt when it does not parse.
    static std::optional<QString> normalize(const QString& text);
    static QString format(const QDateTime& value);
    // Stored forms of the start of the value's day and of the next day.
    static QString dayStart(const QDateTime& value);
    static QString nextDayStart(const QDateTime& value);
};

} // namespace movari
