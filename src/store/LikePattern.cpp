/*
 * Wraps the text in % on both sides and puts a backslash before each backslash, % and _, so a_b
 * becomes %a\_b%.
 */
#include "store/LikePattern.h"

namespace movari {

QString LikePattern::contains(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

} // namespace movari
