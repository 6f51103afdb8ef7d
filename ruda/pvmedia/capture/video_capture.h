// The camera capture component: a frame client of the camera dispatch (client slot 11) that
// turns each packed 4:2:2 frame into a planar 4:2:0 picture of 176 x 144 in one of four frame
// slots, and hands the oldest waiting picture to its node on the engine thread.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/pvmedia/mio/mio_component.h"

struct CamDevice;
struct CamFrame;
struct CamAttachment;
struct Semaphore;

constexpr u32 VIDEO_CAPTURE_SLOTS = 4, VIDEO_CAPTURE_WIDTH = 176, VIDEO_CAPTURE_HEIGHT = 144;
constexpr u32 VIDEO_CAPTURE_FRAME_BYTES = VIDEO_CAPTURE_WIDTH * VIDEO_CAPTURE_HEIGHT * 3 / 2;
constexpr u32 VIDEO_CAPTURE_CLIENT_SLOT = 11;
enum : u32 { CAPTURE_VIDEO_CAPTURING = 11, CAPTURE_VIDEO_OVERFLOW = 14 };

struct FrameSlot {
    u8* buffer; // planar 4:2:0, allocated on first use and kept
    u64 stamp;
    u8 in_flight, filled;
};

class VeltraVideoCapturePvmi : public MioComponent {
  public:
    // The camera of the registered camera device, or the one given (tests).
    VeltraVideoCapturePvmi();
    explicit VeltraVideoCapturePvmi(CamDevice* camera);
    ~VeltraVideoCapturePvmi() override;

    void setBitrate(u32 bps) { bit_rate_ = bps; }
    bool ConstructionComplete() override { return notifier_ && consumed_ && slots_[0].buffer; }
    // The camera dispatch's callback (on its thread): 1 when the frame was stored.
    static void receiveVideo(CamDevice* camera, CamFrame* frame, u32 argument,
                             CamAttachment* attachments, u32 count);
    u32 Receive(const CamFrame* frame);

    s32 connect(void** handle, MioObserver* observer) override;
    MioTransfer* openTransfer(void* handle) override;
    void closeTransfer(void* handle, MioTransfer* transfer) override;
    u32 Command(u32 requested_state) override;
    void ThreadLogon() override;
    void writeComplete(s32 status, u32 command_id, void* context) override;
    void statusUpdate(u32 flags) override;
    s32 getParametersSync(void* handle, const char* key, PvmiKvp** records, s32* count,
                          void* context) override;
    s32 releaseParameters(void* handle, PvmiKvp* records, s32 count) override;
    void ComponentWork() override;
    s32 Perform(u32 requested_state) override;
    bool InitJoinsScheduler() override { return false; }

    // What tests read.
    const FrameSlot& Slot(u32 i) const { return slots_[i]; }
    u32 Dropped() const { return dropped_; }

    // Planar 4:2:0 from packed 4:2:2 (Y0 U Y1 V): the chroma of the even rows.
    static void convertYuyvToI420(const u8* source, u8* destination, u32 width, u32 height);

  private:
    void Construct(CamDevice* camera);
    s32 StartCamera();
    void WithdrawFrames(u32 end_state);
    s32 DoRead();
    FrameSlot* FindFreeFrameSlot();
    FrameSlot* FindOldestFrame();

    MioNotifier* notifier_ = nullptr;
    FrameSlot slots_[VIDEO_CAPTURE_SLOTS] = {};
    LockWord slot_lock_ = 0;
    Semaphore* consumed_ = nullptr;
    u32 sequence_ = 0;
    u64 first_stamp_ = 0;
    s32 last_leave_ = 0;
    CamDevice* camera_ = nullptr;
    u32 bit_rate_ = 0;
    u32 dropped_ = 0;
    u8 first_frame_ = 1, initialised_ = 0, transfer_open_ = 0, client_ = 0;
};
