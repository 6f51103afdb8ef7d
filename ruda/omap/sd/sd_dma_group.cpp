// The thread group "sd dma": a group of its own whose address space holds the SD host's
// uncached bounce buffer. It never ends while the system runs.
#include "ruda/arm/sched/group.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/print/print.h"

namespace {

ThreadGroup* sd_dma;

void group_exit(u32) {
    kprintf("SD DMA thread group exiting - This shouldn't be happening!\n");
}

} // namespace

void sd_dma_group_init() {
    if (sd_dma) return;
    ThreadGroup* g = group_create(&group_init_record);
    if (is_error_ptr(g)) return;
    g->name = ptr_word("sd dma");
    group_set_end_callback(g, group_exit, 0);
    sd_dma = g;
}

ThreadGroup* sd_dma_group() {
    if (!sd_dma) sd_dma_group_init();
    return sd_dma ? sd_dma : word_ptr<ThreadGroup>(kSdError);
}
