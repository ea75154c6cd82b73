#pragma once

#include <QString>

namespace movari {

// What the client asks of the desktop: a file-open dialog and opening an
// address in the system's browser or viewer.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Lets the agent choose one file (no filter); the full path, or "" when cancelled.
    virtual QString chooseFile() = 0;

    // Opens an http(s) address with the system's handler. Other schemes are
    // refused (false), so a page cannot start local programs this way.
    virtual bool openUrl(const QString& url) = 0;
};

} // namespace movari
