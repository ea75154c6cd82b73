#include "signin/FirstStageAnswer.h"

#include "core/Gbk.h"

#include <QStringDecoder>

namespace movari {

namespace {

const QString Quote = QStringLiteral("\"");

// The value between "<key>:" and the next key, as the login server lays it out:
// text up to the first occurrence of nextKey, after "<key>:", commas removed.
QString valueBefore(const QString& unquoted, const QString& key, const QString& nextKey) {
    QString text = unquoted;
    const int cut = text.indexOf(nextKey);
    if (cut >= 0)
        text.truncate(cut);
    const QString marker = key + QLatin1Char(':');
    const int at = text.indexOf(marker);
    if (at < 0)
        return {};
    return text.mid(at + marker.size()).remove(QLatin1Char(','));
}

} // namespace

int leadingNumber(const QString& text) {
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 100000000)
            break;
    }
    return value;
}

FirstStageAnswer FirstStageAnswer::parse(const QString& markup) {
    FirstStageAnswer answer;
    const QString unquoted = QString(markup).remove(Quote);

    QString result = unquoted;
    const int at = result.indexOf(QLatin1String("islogin"));
    if (at >= 0)
        result = result.mid(at + 1);
    result.remove(QLatin1String("slogin:")).remove(QLatin1Char('}'));
    answer.resultText = result;
    answer.result = leadingNumber(result);

    answer.url = valueBefore(unquoted, QStringLiteral("url"), QStringLiteral("uname")).remove(QLatin1String("amp;"));
    answer.noticeTitle = fixUtf8Text(valueBefore(unquoted, QStringLiteral("adtitle"), QStringLiteral("adtxt")));
    answer.noticeText = fixUtf8Text(valueBefore(unquoted, QStringLiteral("adtxt"), QStringLiteral("adurl")));
    return answer;
}

QString fixUtf8Text(const QString& text) {
    const QByteArray narrow = toGbk(text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString repaired = utf8.decode(narrow);
    // Only a text whose narrow bytes form valid UTF-8 was mis-read; anything
    // else is already right and would be destroyed by decoding it again.
    if (utf8.hasError() || repaired == text)
        return text;
    QString cleaned = repaired;
    for (const QChar c : {QChar(u' '), QChar(u'認'), QChar(u'溝'), QChar(u'類'), QChar(u'臟')})
        cleaned.remove(c);
    return cleaned;
}

QString frameNoticeText(const QString& text) {
    return QStringLiteral("   ") + text.left(74) + QStringLiteral("...");
}

QString consoleServerNumber(const QString& address) {
    QString head = address;
    const int dot = head.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        head.truncate(dot);
    const int w = head.lastIndexOf(QLatin1Char('w'));
    return w >= 0 ? head.mid(w + 1) : head;
}

} // namespace movari
