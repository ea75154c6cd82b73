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

} // namespace movari
