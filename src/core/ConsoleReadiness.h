#pragma once

namespace movari {

// Whether the console is ready: signed in, its page loaded and told the
// client's state. The sign-in owns the fact; the others read it here.
class ConsoleReadiness {
public:
    virtual ~ConsoleReadiness() = default;
    virtual bool isConsoleReady() const = 0;
};

} // namespace movari
