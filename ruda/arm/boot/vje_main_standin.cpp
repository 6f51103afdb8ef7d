// The virtual machine's main routine while the jvm library is not linked (host tools and test
// images that carry the kernel's start): it says so on its group's standard output and ends,
// which ends its group; the pause keeps the start-up loop from flooding the output. Like the
// init routine's stand-in it links after everything else, and the jvm library names the real
// routine as undefined for every link it is in.
#include "jvm/vm_entry.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

u32 vje_main(u32) {
    stdio_printf("vje_main: no virtual machine in this image (group %p)\n", (void*)group_current());
    sleep_ticks(6500000);
    return 0;
}
