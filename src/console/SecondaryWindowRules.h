#pragma once

#include "console/SecondaryWindowOperations.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace movari {

// The three secondary browser windows the console page opens: the browser
// window ("WbFrm") and the two page-invoked windows ("webdiaoyong",
// "webdiaoyong3"). The names are the page's: it passes them to QtFrmJs.
enum class SecondaryKind { Browser = 0, Scripted = 1, ThirdScripted = 2 };

// Sizes, places and scripts of the secondary windows. Every length is in
// twips; the views convert.
class SecondaryWindowRules {
public:
    static constexpr int KindCount = 3;
    // What an empty text gives.
    static constexpr int DefaultWidthTwips = 10360;
    static constexpr int DefaultHeightTwips = 8098;
    static constexpr int DefaultTopOffsetTwips = 400;
    // The page-invoked windows keep this much of their width and height for the frame around the browser.
    static constexpr int BrowserWidthMarginTwips = 60;
    static constexpr int BrowserHeightMarginTwips = 500;

    static QString pageName(SecondaryKind kind);
    static std::optional<SecondaryKind> kindForPageName(const QString& name);
    static QString designCaption(SecondaryKind kind);
    static QSize designSizeTwips(SecondaryKind kind);

    // A size or offset text: its number, whenEmpty for an empty text, nothing when it is not a number.
    static std::optional<int> number(const QString& text, int whenEmpty);
    // The same for a comparison: a text that is not a number counts as 0, an empty one as whenEmpty.
    static int numberOrZero(const QString& text, int whenEmpty);

    // Opening from the main window: whether the window is sized and placed
    // again. A hidden window always is; a shown one in its normal state when
    // the page asks for more width or height than it last gave it.
    static bool placesAgain(bool visible, bool normalState, QSize lastGiven, const WindowPlacement& asked);

    // Where the window goes: centred horizontally on the opener, its top the
    // opener's top plus the offset (DefaultTopOffsetTwips when empty, or 0
    // when emptyTopIsZero). Nothing when a text is not a number: the opening stops.
    static std::optional<QRect> placement(const WindowPlacement& asked, const QRect& opener,
                                          bool emptyTopIsZero = false);

    // The browser's area inside a window of this size.
    static QSize browserArea(SecondaryKind kind, QSize window);

    // Which windows get a closing script when one closes: the script kept as
    // "first" runs in firstTarget, the one kept as "second" (page-invoked
    // third window only) in secondTarget.
    static std::optional<SecondaryKind> firstClosingTarget(SecondaryKind closing);
    static std::optional<SecondaryKind> secondClosingTarget(SecondaryKind closing);

    // Opening one secondary window from another: whether the page in `from`
    // may open `target`, whether `target` then stays above other windows, and
    // whether the target keeps the script as its second closing script.
    static bool mayOpen(SecondaryKind from, SecondaryKind target) { return from != target; }
    static bool topmostWhenOpenedFrom(SecondaryKind from, SecondaryKind target);
    static bool keepsAsSecondScript(SecondaryKind from, SecondaryKind target) {
        return from == SecondaryKind::Scripted && target == SecondaryKind::ThirdScripted;
    }
};

} // namespace movari
