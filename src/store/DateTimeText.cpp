#include "store/DateTimeText.h"

#include <QRegularExpression>

namespace movari {

std::optional<QDateTime> DateTimeText::parse(const QString& text) {
    // One compiled pattern per thread: connections work on several threads.
    static thread_local const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (match.hasCaptured(4)) {
        hour = match.captured(4).toInt();
        minute = match.captured(5).toInt();
        second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    }
    if (minute == 60)
        minute = 59;
    if (second == 60)
        second = 59;
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QString> DateTimeText::normalize(const QString& text) {
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    return format(*parsed);
}

QString DateTimeText::format(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateTimeText::dayStart(const QDateTime& value) {
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString DateTimeText::nextDayStart(const QDateTime& value) {
    return value.date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace movari
