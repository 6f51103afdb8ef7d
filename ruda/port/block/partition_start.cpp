// The scan's own thread, which ends the medium's transition.
#include "ruda/port/block/partition.h"
#include "ruda/port/threads/kthread.h"

u32 partition_scan_thread(u32 word) {
    BlockDevice* device = word_ptr<BlockDevice>(word);
    partition_scan(device);
    device->busy = 0;
    if (device->transition) sem_signal(device->transition);
    return 0;
}

void partition_scan_start(BlockDevice* device) {
    if (!thr_current()) {
        partition_scan_thread(ptr_word(device));
        return;
    }
    KernelThread* t = thr_create(nullptr, partition_scan_thread, ptr_word(device));
    if (is_error_ptr(t)) {
        partition_scan_thread(ptr_word(device));
        return;
    }
    thr_set_priority(t, 10);
}
