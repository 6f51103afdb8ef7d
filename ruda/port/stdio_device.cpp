// Standard devices of the running thread group: the debug channel's character device until
// thread groups keep their own.
#include "ruda/omap/dbgcon.h"
#include "ruda/port/print.h"

u32 group_std_device(int which) {
    if (which < 0 || which > 2) return 0;
    return ptr_word(&dbgcon_device);
}
