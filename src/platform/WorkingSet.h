#pragma once

namespace movari {

// Gives memory the process no longer uses back to the system (the client does
// this when it hides to the tray and once the sign-in pages are gone).
void trimWorkingSet();

} // namespace movari
