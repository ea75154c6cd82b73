#pragma once

namespace movari {

// Gives memory the process no longer uses back to the system (the client does
// this when it hides to the tray and once the sign-in pages are gone).
void trimWorkingSet();

// Keeps the allocator's limits for giving memory back at 128 KiB. Left alone,
// glibc raises them each time a large block is freed, and from then on freed
// memory below the raised limits stays in the heap: over a working day the
// heap keeps the high-water mark of each burst of page traffic. Called first
// thing at start-up.
void returnLargeBlocksAtOnce();

} // namespace movari
