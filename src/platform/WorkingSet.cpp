#include "WorkingSet.h"

#if defined(__GLIBC__)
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
#endif
}

} // namespace movari
