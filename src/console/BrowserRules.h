#pragma once

// Decisions of the client's browsers that need no window: where a new window
// opens, when a page's dialogs are stopped, and the zoom steps.

#include <QString>
#include <QUrl>

#include <optional>

namespace movari {

// window.open and links to a new window.
namespace NewWindowRule {

enum class Outcome {
    ClientWindow,   // a page of the console's own site: a browser window of the client
    DesktopBrowser, // another site: the desktop's browser
    Refused,        // no gesture of the agent, or an address that is not a web page
};

// opener: the page asking; sameSite: whether the console's rule trusts the address.
Outcome decide(const QUrl& opener, const QUrl& target, bool userInitiated, bool sameSite);

} // namespace NewWindowRule

// A page that opens dialog after dialog: from its second dialog on, each offers
// the agent to stop the page's dialogs; once stopped, the document shows no
// more until the next document loads.
class DialogGuard {
public:
    // A dialog is due: whether it shows at all.
    bool mayShow() const { return !m_stopped; }
    // Whether the dialog about to show offers to stop the page's dialogs.
    bool offersStop() const { return m_shown >= 1; }
    // The dialog was shown; stop: the agent chose to stop the page's dialogs.
    void shown(bool stop);
    // A new document: its dialogs show again.
    void documentStarted();
    bool stopped() const { return m_stopped; }

private:
    int m_shown = 0;
    bool m_stopped = false;
};

// Zoom in steps, as percentages: Ctrl+plus and Ctrl+minus go one step, Ctrl+0 back to 100.
namespace ZoomSteps {

inline constexpr int Normal = 100;
int larger(int percent);
int smaller(int percent);
// A stored value: a whole step between the smallest and the largest; nothing otherwise.
std::optional<int> parse(const QString& stored);

} // namespace ZoomSteps

} // namespace movari
