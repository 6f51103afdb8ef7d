// The kit's media output node.
#include "kits/mediakit/output_node.h"

#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_sched.h"

namespace {

constexpr u32 kStepMs = 5;

} // namespace

PVMediaOutputNode::PVMediaOutputNode(MioControl* component, BufferDone done, void* owner)
    : control_(component), done_(done), owner_(owner) {
    kit_clock_init(&clock_);
}

void PVMediaOutputNode::commandCompleted(const MioCommandResponse& r) {
    if (r.command_id != waiting_id_) return;
    waiting_status_ = r.status;
    got_report_ = 1;
}

// Runs the scheduler until the report of the command waited for (waiting_id_) arrives: its
// status, or 0 after limit_ms.
s32 PVMediaOutputNode::Await(u32 limit_ms) {
    KitScheduler* s = kit_sched_current();
    for (u32 waited = 0;; waited += kStepMs) {
        if (s) kit_sched_run(s, true);
        if (got_report_) break;
        if (!s || waited >= limit_ms) return 0;
        oscl_thread_sleep(kStepMs);
    }
    got_report_ = 0;
    waiting_id_ = 0;
    return waiting_status_;
}

s32 PVMediaOutputNode::Command(u32 (MioControl::*op)(), u32 limit_ms) {
    got_report_ = 0;
    waiting_id_ = 0;
    u32 id = 0;
    if (kit_trap_do([&] { id = (control_->*op)(); })) return MIO_FAILURE;
    waiting_id_ = id;
    return Await(limit_ms);
}

s32 PVMediaOutputNode::Open(u32 limit_ms) {
    control_->ThreadLogon();
    if (control_->connect(&handle_, this) != MIO_SUCCESS) return MIO_FAILURE;
    void* cap = nullptr;
    void* ext = nullptr;
    waiting_id_ = MIO_CMD_QUERY_INTERFACE;
    control_->QueryInterface(MIO_CAP_CONFIG_UUID, &cap);
    if (Await(limit_ms) != MIO_SUCCESS) return MIO_FAILURE;
    cap_ = static_cast<MioCapConfig*>(cap);
    // Only an audio output answers the clock extension; the others report -1.
    waiting_id_ = MIO_CMD_QUERY_INTERFACE;
    control_->QueryInterface(MIO_CLOCK_EXTENSION_UUID, &ext);
    if (Await(limit_ms) == MIO_SUCCESS) clock_ext_ = static_cast<MioClockExtension*>(ext);
    if (s32 r = Command(&MioControl::Init, limit_ms); r != MIO_SUCCESS) return r ? r : MIO_FAILURE;
    transfer_ = control_->openTransfer(handle_);
    if (!transfer_) return MIO_FAILURE;
    transfer_->bindPeer(this);
    if (clock_ext_ && kit_trap_do([&] { clock_ext_->SetClock(&clock_); })) return MIO_FAILURE;
    return MIO_SUCCESS;
}

s32 PVMediaOutputNode::Configure(PvmiKvp* records, s32 count, PvmiKvp** failed) {
    PvmiKvp* bad = nullptr;
    if (!cap_ || kit_trap_do([&] { cap_->setParametersSync(handle_, records, count, &bad); }))
        return MIO_FAILURE;
    if (failed) *failed = bad;
    return bad ? MIO_FAILURE : MIO_SUCCESS;
}

// The playback clock runs from a reported Start and stands from a reported Pause or Stop; the
// audio output accepts data only while it runs.
s32 PVMediaOutputNode::Start(u32 limit_ms) {
    s32 r = Command(&MioControl::Start, limit_ms);
    if (r == MIO_SUCCESS && clock_ext_) clock_ext_->ClockStarted();
    Pump();
    return r;
}

s32 PVMediaOutputNode::Pause(u32 limit_ms) {
    s32 r = Command(&MioControl::Pause, limit_ms);
    if (r == MIO_SUCCESS && clock_ext_) {
        kit_clock_pause(&clock_);
        clock_ext_->ClockStopped();
    }
    return r;
}

s32 PVMediaOutputNode::Stop(u32 limit_ms) {
    s32 r = Command(&MioControl::Stop, limit_ms);
    if (r == MIO_SUCCESS && clock_ext_) clock_ext_->ClockStopped();
    return r;
}

s32 PVMediaOutputNode::Flush(u32 limit_ms) {
    return Command(&MioControl::Flush, limit_ms);
}

s32 PVMediaOutputNode::DiscardData(u32 limit_ms) {
    return Command(&MioControl::DiscardData, limit_ms);
}

bool PVMediaOutputNode::Queue(const Pending& p) {
    if (count_ == kQueued) return false;
    queue_[(head_ + count_) % kQueued] = p;
    count_++;
    written_++;
    Pump();
    return true;
}

bool PVMediaOutputNode::Write(const u8* data, u32 length, u32 timestamp) {
    return Queue(Pending{1, 1, data, length, timestamp});
}

bool PVMediaOutputNode::WriteEnd(const u8* marker) {
    return Queue(Pending{3, 3, marker, 0, 0});
}

// Hands the queued buffers on while the component takes them. A busy component (leave -12)
// is written to again after its status update; a buffer it refuses otherwise goes back.
void PVMediaOutputNode::Pump() {
    if (pumping_ || !transfer_) return;
    pumping_ = 1;
    while (count_ && !blocked_) {
        Pending& p = queue_[head_];
        s32 left = kit_trap_do([&] {
            transfer_->writeAsync(p.type, p.index, p.data, p.length, sequence_, &p.timestamp, 0,
                                  nullptr);
        });
        if (left == KIT_LEAVE_BUSY) {
            blocked_ = 1;
            break;
        }
        const u8* data = p.data;
        head_ = (head_ + 1) % kQueued;
        count_--;
        sequence_++;
        if (left) { // refused: the buffer is the owner's again
            returned_++;
            if (done_) done_(owner_, data);
        }
    }
    pumping_ = 0;
}

void PVMediaOutputNode::writeComplete(s32, u32, void* context) {
    returned_++;
    if (done_) done_(owner_, static_cast<const u8*>(context));
}

void PVMediaOutputNode::statusUpdate(u32 flags) {
    if (!(flags & 1)) return;
    blocked_ = 0;
    Pump();
}

bool PVMediaOutputNode::Drain(u32 limit_ms) {
    KitScheduler* s = kit_sched_current();
    for (u32 waited = 0;; waited += kStepMs) {
        if (s) kit_sched_run(s, true);
        Pump();
        if (Outstanding() == 0) return true;
        if (!s || waited >= limit_ms) return false;
        oscl_thread_sleep(kStepMs);
    }
}

void PVMediaOutputNode::Close() {
    if (transfer_) control_->closeTransfer(handle_, transfer_);
    transfer_ = nullptr;
    control_->disconnect(handle_);
    control_->ThreadLogoff();
}
