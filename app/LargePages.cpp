/*
 * Sets a process-wide mimalloc option, so one call is enough.
 */
#include "app/LargePages.h"

#ifdef ZIMREL_MIMALLOC
#include <mimalloc.h>
#endif

namespace app {

void allocateOnLargePages()
{
#ifdef ZIMREL_MIMALLOC
    mi_option_enable(mi_option_large_os_pages);
#endif
}

} // namespace app
