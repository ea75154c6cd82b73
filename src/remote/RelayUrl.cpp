/*
 * Builds relay URLs. RelayRequest writes a, b, c, the optional d and e, and then rd in a fixed
 * order, escaping each value with urlValue; scrambledRelay fills a, b and c with XorHex.
 */
#include "remote/RelayUrl.h"

#include "core/TextCodecs.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace movari {

QString cacheBuster() {
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss"));
    const double fraction = QRandomGenerator::global()->generateDouble();
    // Seven fixed decimals follow the time with no separator. rd is not passed through urlValue,
    // so its space, slashes and colons go out raw.
    return now + QString::number(fraction, 'f', 7);
}

QString urlValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        const char16_t u = ch.unicode();
        // Only these characters are escaped; spaces, "=" and non-ASCII pass through. For example,
        // "a&b" becomes "a%26b" and a tab becomes "%09".
        if (u == '&' || u == '#' || u == '%' || u == '+' || u < 0x20 || u == 0x7f) {
            out += QLatin1Char('%');
            out += QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    return out;
}

QString RelayRequest::url() const {
    if (base.isEmpty())
        return {};
    QString u = base + path + QStringLiteral("?a=") + urlValue(a) + QStringLiteral("&b=") + urlValue(b) +
                QStringLiteral("&c=") + urlValue(c);
    if (d)
        u += QStringLiteral("&d=") + urlValue(*d);
    if (e)
        u += QStringLiteral("&e=") + urlValue(*e);
    return u + QStringLiteral("&rd=") + cacheBuster();
}

RelayRequest scrambledRelay(const QString& base, const QString& path, const QString& userId, const QString& agentId,
                            const QString& command, std::uint8_t key) {
    RelayRequest r;
    r.base = base;
    r.path = path;
    r.a = XorHex(userId, key);
    r.b = XorHex(agentId, key);
    r.c = XorHex(command, key);
    return r;
}

} // namespace movari
