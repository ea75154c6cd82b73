#pragma once

#include <QString>

#include <functional>

namespace movari {

// What the client asks of the desktop: a file-open dialog and opening an
// address in the system's browser or viewer.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Lets the agent choose one file (no filter) without waiting for the
    // answer: chosen is called once, later, with the full path, or "" when
    // the agent cancels.
    virtual void chooseFile(std::function<void(const QString& path)> chosen) = 0;

    // Opens an http(s) address with the system's handler. Other schemes are
    // refused (false), so a page cannot start local programs this way.
    virtual bool openUrl(const QString& url) = 0;
};

} // namespace movari
