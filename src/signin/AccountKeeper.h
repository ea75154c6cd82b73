#pragma once

namespace movari {

// The saved accounts as the sign-in uses them. Both default to doing nothing,
// so a test overrides only what it watches.
class AccountKeeper {
public:
    virtual ~AccountKeeper() = default;
    // Second stage confirmed: delete the last-sign-in file, save the account and the last sign-in.
    virtual void saveSignedInAccount() {}
    // First console-ready step: the account moves to the top of the saved list.
    virtual void moveAccountToTop() {}
};

} // namespace movari
