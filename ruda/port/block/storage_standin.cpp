// Stand-ins for the neighbours of the storage layer until they land: the Java side's
// hard-drive state (class natives) and the USB mass-storage function (handset drivers). Each
// only records its last call.
#include "ruda/port/block/partition.h"

namespace {
StorageStandinLog log_record;
}

StorageStandinLog* storage_standin_log() {
    return &log_record;
}

void hdEvent_post(u32 state, BlockDevice*) {
    log_record.hd_state = state;
    log_record.hd_posts++;
}

void usbms_set_local_mount(u32 mounted) {
    log_record.local_mount = mounted;
}
