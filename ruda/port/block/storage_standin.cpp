// Stand-in for a neighbour of the storage layer until it lands: the Java side's hard-drive
// state (class natives), which only records its last call.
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
