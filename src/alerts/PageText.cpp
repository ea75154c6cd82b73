/*
 * Strips the console page's markup from texts meant for the client windows and derives bracketed
 * and shortened forms of them; shortened builds on clean.
 */
#include "alerts/PageText.h"

namespace movari::pagetext {

QString clean(const QString& pageText) {
    QString text = pageText;
    const qsizetype colour = text.indexOf(QStringLiteral("color:#"));
    if (colour >= 0)
        text = text.mid(colour);
    const qsizetype tagEnd = text.indexOf(QLatin1Char('>'));
    if (tagEnd >= 0)
        text = text.mid(tagEnd + 1);
    const qsizetype spanEnd = text.indexOf(QStringLiteral("</span>"));
    if (spanEnd >= 0)
        text = text.left(spanEnd);
    // Remaining tags go one by one; a ">" before the first "<" is plain text.
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        // Example: "a<b>c</b>" loses "<b>" and then "</b>", ending as "ac"; a "<" with no later
        // ">" stops the loop and stays in the text.
        text.remove(open, close - open + 1);
    }
    return text;
}

QString withPart(const QString& text, const QString& part) {
    if (part.trimmed().isEmpty())
        return text;
    return text + QLatin1Char('(') + part + QLatin1Char(')');
}

QString shortened(const QString& pageText, int chars) {
    QString text = clean(pageText);
    if (text.size() > chars)
        text = text.left(chars - 1) + QStringLiteral("..");
    return text;
}

} // namespace movari::pagetext
