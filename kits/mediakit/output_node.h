// The kit's media output node: it drives one media output component on the engine thread
// through the kit's interfaces. Open connects it, asks for the capability interface (and the
// clock extension, which it gives its playback clock), runs Init and opens the transfer;
// Configure hands it key-value records; the commands wait for their reports; written buffers
// queue in the node and go to the component as it takes them (a busy component is written to
// again after its status update), and each buffer it gives back goes to the node's owner.
//
// The node's calls run the calling thread's kit scheduler until what they wait for has
// happened, so they are made on the engine thread outside any active object's Run.
#pragma once

#include "kits/mediakit/kit_clock.h"
#include "kits/mediakit/mio.h"

class PVMediaOutputNode : public MioObserver, public MioTransfer {
  public:
    // A buffer the component gave back: (owner, the buffer's data pointer).
    using BufferDone = void (*)(void* owner, const u8* data);
    static constexpr u32 kQueued = 64;

    PVMediaOutputNode(MioControl* component, BufferDone done, void* owner);
    PVMediaOutputNode(const PVMediaOutputNode&) = delete;
    PVMediaOutputNode& operator=(const PVMediaOutputNode&) = delete;

    // 1, or the failing step's status (-1).
    s32 Open(u32 limit_ms = 5000);
    // 1, or -1 when the component named a failed record (*failed when given).
    s32 Configure(PvmiKvp* records, s32 count, PvmiKvp** failed = nullptr);
    // Each returns the command's report (1, -1, -2), or 0 when none came within limit_ms.
    s32 Start(u32 limit_ms = 5000);
    s32 Pause(u32 limit_ms = 5000);
    s32 Stop(u32 limit_ms = 5000);
    s32 Flush(u32 limit_ms = 5000);
    s32 DiscardData(u32 limit_ms = 5000);
    // Queues a media buffer (format 1, 1) or the end of data (3, 3); false when the node's
    // queue is full.
    bool Write(const u8* data, u32 length, u32 timestamp);
    bool WriteEnd(const u8* marker);
    // Runs the scheduler until every buffer written has come back; false after limit_ms.
    bool Drain(u32 limit_ms);
    // Closes the transfer and disconnects.
    void Close();
    // Who the buffers given back go to from now on (the engine that writes them).
    void SetBufferDone(BufferDone done, void* owner) {
        done_ = done;
        owner_ = owner;
    }

    u32 Outstanding() const { return written_ - returned_; }
    u32 Returned() const { return returned_; }
    KitClock* Clock() { return &clock_; }
    MioCapConfig* CapConfig() const { return cap_; }
    MioClockExtension* ClockExtension() const { return clock_ext_; }

    // The observer and the port.
    void commandCompleted(const MioCommandResponse& response) override;
    void bindPeer(MioTransferPeer*) override {}
    void offerAllocators() override {}
    u32 writeAsync(u8, u32, const u8*, u32, u32, const u32*, u32, void*) override { return 0; }
    void writeComplete(s32 status, u32 command_id, void* context) override;
    u32 readRequest() override { return 0; }
    void readDone() override {}
    void statusUpdate(u32 flags) override;
    void cancelTransfer(u32) override {}
    void cancelAllTransfers() override {}

  private:
    struct Pending {
        u8 type;
        u32 index;
        const u8* data;
        u32 length;
        u32 timestamp;
    };
    s32 Await(u32 limit_ms);
    s32 Command(u32 (MioControl::*op)(), u32 limit_ms);
    bool Queue(const Pending& p);
    void Pump();

    MioControl* control_;
    BufferDone done_;
    void* owner_;
    void* handle_ = nullptr;
    MioTransfer* transfer_ = nullptr;
    MioCapConfig* cap_ = nullptr;
    MioClockExtension* clock_ext_ = nullptr;
    KitClock clock_;
    u32 waiting_id_ = 0;
    s32 waiting_status_ = 0;
    u8 got_report_ = 0;
    u8 blocked_ = 0;
    u8 pumping_ = 0;
    Pending queue_[kQueued];
    u32 head_ = 0, count_ = 0;
    u32 written_ = 0, returned_ = 0;
    u32 sequence_ = 0;
};
