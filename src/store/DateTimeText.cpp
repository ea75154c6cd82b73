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
    // A wall-clock text, kept as its fields: no time-zone conversion (which
    // would move times in a daylight-saving gap and costs a zone lookup each time).
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QString> DateTimeText::normalize(const QString& text) {
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    return format(*parsed);
}

QString DateTimeText::format(const QDateTime& value) {
    // Written digit by digit for four-digit years (list statements format a
    // threshold on every call); the general formatting for anything else.
    const QDate date = value.date();
    const QTime time = value.time();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!value.isValid() || year < 1000 || year > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    char16_t text[19];
    auto put = [&text](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + i] = char16_t(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, month, 2);
    text[7] = u'-';
    put(8, day, 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

QString DateTimeText::dayStart(const QDateTime& value) {
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString DateTimeText::nextDayStart(const QDateTime& value) {
    return value.date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace movari
