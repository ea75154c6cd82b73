/*
 * Answers the window-free browser questions. New windows are routed by gesture, scheme, host and
 * trust. A per-document counter lets the agent stop a page's dialogs. Zoom moves over a fixed
 * sorted table of steps, searched by binary search.
 */
#include "console/BrowserRules.h"

#include <algorithm>
#include <array>

namespace movari {

namespace NewWindowRule {

Outcome decide(const QUrl& opener, const QUrl& target, bool userInitiated, bool sameSite) {
    // Without a gesture from the agent, or with an unparsable target, nothing opens at all.
    if (!userInitiated || !target.isValid())
        return Outcome::Refused;
    const QString scheme = target.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty())
        return Outcome::Refused;
    if (sameSite)
        return Outcome::ClientWindow;
    // The opener's own host counts as its site when the console's rule does not name it.
    if (opener.isValid() && !opener.host().isEmpty() && opener.host().compare(target.host(), Qt::CaseInsensitive) == 0 &&
        opener.scheme().compare(scheme, Qt::CaseInsensitive) == 0 && opener.port() == target.port())
        return Outcome::ClientWindow;
    return Outcome::DesktopBrowser;
}

} // namespace NewWindowRule

void DialogGuard::shown(bool stop) {
    // Counting every shown dialog makes offersStop true from the second one on.
    ++m_shown;
    if (stop)
        m_stopped = true;
}

void DialogGuard::documentStarted() {
    // Both reset, so the new document's first dialog shows and offers no stop.
    m_shown = 0;
    m_stopped = false;
}

namespace ZoomSteps {

namespace {
// Must stay sorted ascending: larger and smaller rely on upper_bound and lower_bound.
constexpr std::array<int, 15> Steps{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
}

int larger(int percent) {
    // The first step strictly above: 100 gives 110, 105 gives 110, and 300 or more stays at 300.
    const auto next = std::upper_bound(Steps.begin(), Steps.end(), percent);
    return next == Steps.end() ? Steps.back() : *next;
}

int smaller(int percent) {
    // The step just below: 100 gives 90, 105 gives 100, and 25 or less stays at 25.
    const auto at = std::lower_bound(Steps.begin(), Steps.end(), percent);
    return at == Steps.begin() ? Steps.front() : *(at - 1);
}

std::optional<int> parse(const QString& stored) {
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    // Only exact steps pass: " 125 " gives 125, while "105" or "abc" give nothing.
    if (!ok || std::find(Steps.begin(), Steps.end(), value) == Steps.end())
        return std::nullopt;
    return value;
}

} // namespace ZoomSteps

} // namespace movari
