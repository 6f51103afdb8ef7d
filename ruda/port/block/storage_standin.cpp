// Stand-in for a neighbour of the storage layer: the Java side's hard-drive state, whose real
// post is the class library's natives; links without them (host tools, the storage tests) get
// this weak one, which only records its last call.
#include "native/os_entry.h"
#include "ruda/port/block/partition.h"

namespace {
StorageStandinLog log_record;
}

StorageStandinLog* storage_standin_log() {
    return &log_record;
}

__attribute__((weak)) void hdEvent_post(u32 state, BlockDevice*) {
    log_record.hd_state = state;
    log_record.hd_posts++;
}
