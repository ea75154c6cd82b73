#include "WorkingSet.h"

// <malloc.h> brings glibc's own headers, and with them __GLIBC__: the checks
// below must come after it, or they compile to nothing.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace movari {

void trimWorkingSet() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
    // Setting either limit turns off the automatic raising of both.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // Every thread that allocates would otherwise get its own arena, and each
    // arena keeps its free pages; the engine starts dozens of threads.
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace movari
