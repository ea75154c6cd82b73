/*
 * Static, stateless rules for the three secondary windows. They map page names to kinds, give
 * design captions and sizes, and parse the size and offset texts the page passes. They also place
 * a window against its opener and choose which windows receive closing scripts. Numbers never
 * become std::optional nothing silently: an empty text takes a default, while a text that is not a
 * number stops the placement.
 */
#include "console/SecondaryWindowRules.h"

#include <QtMath>

namespace movari {

QString SecondaryWindowRules::pageName(SecondaryKind kind) {
    switch (kind) {
    case SecondaryKind::Browser:
        return QStringLiteral("WbFrm");
    case SecondaryKind::Scripted:
        return QStringLiteral("webdiaoyong");
    case SecondaryKind::ThirdScripted:
        return QStringLiteral("webdiaoyong3");
    }
    return {};
}

std::optional<SecondaryKind> SecondaryWindowRules::kindForPageName(const QString& name) {
    // Linear match over the three kinds; because the comparison is case-sensitive, "wbfrm" matches
    // none.
    for (SecondaryKind kind : {SecondaryKind::Browser, SecondaryKind::Scripted, SecondaryKind::ThirdScripted})
        if (pageName(kind) == name)
            return kind;
    return std::nullopt;
}

QString SecondaryWindowRules::designCaption(SecondaryKind kind) {
    return kind == SecondaryKind::Browser ? QStringLiteral("MOVARI新窗口") : QStringLiteral("MOVARI");
}

QSize SecondaryWindowRules::designSizeTwips(SecondaryKind kind) {
    // Twips are 1440 to the inch, so the browser window's 10245 × 6840 is about 7.1 × 4.75 inches.
    switch (kind) {
    case SecondaryKind::Browser:
        return {10245, 6840};
    case SecondaryKind::Scripted:
        return {12780, 9315};
    case SecondaryKind::ThirdScripted:
        return {8430, 6645};
    }
    return {};
}

std::optional<int> SecondaryWindowRules::number(const QString& text, int whenEmpty) {
    // Trimming first makes "  " count as empty, so it takes whenEmpty. Decimals round: "1234.6"
    // gives 1235 and "-500" gives -500. "abc" and "2e7" (beyond 1e7) give nothing.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return whenEmpty;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Beyond any screen in twips: not a size.
    if (!ok || !qIsFinite(value) || qAbs(value) > 1e7)
        return std::nullopt;
    return qRound(value);
}

int SecondaryWindowRules::numberOrZero(const QString& text, int whenEmpty) {
    // Used only for comparisons, where an unreadable text must not stop anything.
    return number(text, whenEmpty).value_or(0);
}

bool SecondaryWindowRules::placesAgain(bool visible, bool normalState, QSize lastGiven, const WindowPlacement& asked) {
    // Example: a shown, normal window last given 10000 wide and asked for an empty width compares
    // against 10360, so it is placed again. Asked for "abc" it compares against 0 and keeps its
    // place unless the height grows. A shown window that is not in its normal state is never
    // placed again.
    if (!visible)
        return true;
    if (!normalState)
        return false;
    return lastGiven.width() < numberOrZero(asked.width, DefaultWidthTwips) ||
           lastGiven.height() < numberOrZero(asked.height, DefaultHeightTwips);
}

std::optional<QRect> SecondaryWindowRules::placement(const WindowPlacement& asked, const QRect& opener,
                                                     bool emptyTopIsZero) {
    const std::optional<int> width = number(asked.width, DefaultWidthTwips);
    const std::optional<int> height = number(asked.height, DefaultHeightTwips);
    const std::optional<int> top = number(asked.top, emptyTopIsZero ? 0 : DefaultTopOffsetTwips);
    if (!width || !height || !top)
        return std::nullopt;
    const int left = opener.left() + qRound((opener.width() - *width) / 2.0);
    return QRect(left, opener.top() + *top, *width, *height);
}

QSize SecondaryWindowRules::browserArea(SecondaryKind kind, QSize window) {
    // A page-invoked window loses the frame margins, but never drops below 1 twip in either
    // direction: 12780 × 9315 gives 12720 × 8815.
    if (kind == SecondaryKind::Browser)
        return window;
    return {qMax(1, window.width() - BrowserWidthMarginTwips), qMax(1, window.height() - BrowserHeightMarginTwips)};
}

std::optional<SecondaryKind> SecondaryWindowRules::firstClosingTarget(SecondaryKind closing) {
    // The browser window sends its first script to the first page-invoked window. Either
    // page-invoked window sends its first script to the browser window.
    switch (closing) {
    case SecondaryKind::Browser:
        return SecondaryKind::Scripted;
    case SecondaryKind::Scripted:
    case SecondaryKind::ThirdScripted:
        return SecondaryKind::Browser;
    }
    return std::nullopt;
}

std::optional<SecondaryKind> SecondaryWindowRules::secondClosingTarget(SecondaryKind closing) {
    // Only the third window has a second target, the first page-invoked window.
    if (closing == SecondaryKind::ThirdScripted)
        return SecondaryKind::Scripted;
    return std::nullopt;
}

bool SecondaryWindowRules::topmostWhenOpenedFrom(SecondaryKind from, SecondaryKind target) {
    // Opening the browser window never makes it topmost. Any page-invoked window opened from the
    // browser window does stay on top.
    if (target == SecondaryKind::Browser)
        return false;
    if (from == SecondaryKind::Browser)
        return true;
    // The third window opened from the first page-invoked one stays on top; the reverse does not.
    return from == SecondaryKind::Scripted && target == SecondaryKind::ThirdScripted;
}

} // namespace movari
