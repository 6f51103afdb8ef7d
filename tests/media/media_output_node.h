// A test stand-in of the output node for the output components: it records the command reports
// and, as the node's port, the buffers handed back and the status updates.
#pragma once

#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_sched.h"
#include "ruda/port/time/timer.h"
#include "ruda/pvmedia/mio/mio_component.h"

struct TestNode : MioObserver, MioTransfer {
    static constexpr u32 kMax = 256;
    MioCommandResponse reports[kMax];
    u32 report_count = 0;
    u32 completed[kMax];
    void* contexts[kMax];
    u32 completed_count = 0;
    u32 status_updates = 0;

    void commandCompleted(const MioCommandResponse& r) override {
        if (report_count < kMax) reports[report_count++] = r;
    }
    void writeComplete(s32, u32 id, void* context) override {
        if (completed_count < kMax) {
            contexts[completed_count] = context;
            completed[completed_count++] = id;
        }
    }
    void statusUpdate(u32 flags) override {
        if (flags & 1) status_updates++;
    }
    void bindPeer(MioTransferPeer*) override {}
    void offerAllocators() override {}
    u32 writeAsync(u8, u32, const u8*, u32, u32, const u32*, u32, void*) override { return 0; }
    u32 readRequest() override { return 0; }
    void readDone() override {}
    void cancelTransfer(u32) override {}
    void cancelAllTransfers() override {}

    // The status of the last report of id, or 0 when there is none.
    s32 last(u32 id) const {
        for (u32 i = report_count; i-- > 0;)
            if (reports[i].command_id == id) return reports[i].status;
        return 0;
    }
    u32 count(u32 id) const {
        u32 n = 0;
        for (u32 i = 0; i < report_count; i++)
            n += reports[i].command_id == id;
        return n;
    }
};

// Runs the calling thread's scheduler, 5 ms at a time, until done() or the limit passes.
template <class F> bool run_until(F done, u32 limit_ms = 5000) {
    for (u32 waited = 0;; waited += 5) {
        kit_sched_run(kit_sched_current(), true);
        if (done()) return true;
        if (waited >= limit_ms) return false;
        sleep_ticks(5 * 6500);
    }
}

// A key-value record with a 32-bit value or a text.
inline PvmiKvp kvp(const char* key, u32 value) {
    PvmiKvp r = {};
    r.key = ptr_word(key);
    r.value[0] = value;
    return r;
}
