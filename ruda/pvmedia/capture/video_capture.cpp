#include "ruda/pvmedia/capture/video_capture.h"

#include <cstring>

#include "kits/mediakit/kit_leave.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/camera-crvl/camdispatch.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

namespace {

constexpr u32 kCameraDeviceId = 121;
constexpr u32 kFormatYuv420 = 200;

struct ParameterKey {
    const char* asked;
    const char* record;
};

const ParameterKey kKeys[] = {
    {"x-pvmf/media/input_formats;attr=cap", "x-pvmf/media/input_formats;valtype=uint32"},
    {"x-pvmf/media/output_formats;attr=cap", "x-pvmf/media/output_formats;valtype=uint32"},
    {"x-pvmf/media/output_formats;attr=cur", "x-pvmf/media/output_formats;valtype=uint32"},
    {"x-pvmf/video/output/bitrate;attr=cur", "x-pvmf/video/output/bitrate;valtype=uint32"},
    {"x-pvmf/video/output/width;attr=cur", "x-pvmf/video/output/width;valtype=uint32"},
    {"x-pvmf/video/output/height;attr=cur", "x-pvmf/video/output/height;valtype=uint32"},
    {"x-pvmf/video/output/frame_rate;attr=cur", "x-pvmf/video/output/frame_rate;valtype=uint32"},
};

} // namespace

VeltraVideoCapturePvmi::VeltraVideoCapturePvmi()
    : MioComponent("VeltraVideoCapturePvmi", MioKind::Capture) {
    Construct(deviceLookup(kCameraDeviceId) ? &camera_device : nullptr);
}

VeltraVideoCapturePvmi::VeltraVideoCapturePvmi(CamDevice* camera)
    : MioComponent("VeltraVideoCapturePvmi", MioKind::Capture) {
    Construct(camera);
}

void VeltraVideoCapturePvmi::Construct(CamDevice* camera) {
    camera_ = camera;
    lock_acquire(&slot_lock_);
    for (FrameSlot& s : slots_)
        s = FrameSlot{};
    void* b = emallocz(VIDEO_CAPTURE_FRAME_BYTES);
    slots_[0].buffer = is_error_ptr(b) ? nullptr : static_cast<u8*>(b);
    lock_release(&slot_lock_);
    Semaphore* s = sem_create();
    consumed_ = is_error_ptr(s) ? nullptr : s;
    notifier_ = StartNotifier("VeltraVideoCaptureBufferReadyAO");
}

VeltraVideoCapturePvmi::~VeltraVideoCapturePvmi() {
    // The dispatch thread must not call into a component that is gone.
    if (client_ && camera_) camdispatch_remove_client(camera_, VIDEO_CAPTURE_CLIENT_SLOT);
    client_ = 0;
    lock_acquire(&slot_lock_);
    for (FrameSlot& s : slots_) {
        if (s.buffer) efree(s.buffer);
        s.buffer = nullptr;
    }
    lock_release(&slot_lock_);
    if (consumed_) sem_destroy(consumed_);
    if (notifier_) EndNotifier(notifier_);
}

void VeltraVideoCapturePvmi::convertYuyvToI420(const u8* src, u8* dst, u32 width, u32 height) {
    u8* y = dst;
    u8* u = dst + width * height;
    u8* v = u + width * height / 4;
    for (u32 row = 0; row < height; row++) {
        const u8* line = src + row * width * 2;
        for (u32 x = 0; x < width / 2; x++) {
            *y++ = line[4 * x];
            *y++ = line[4 * x + 2];
            if (!(row & 1)) {
                *u++ = line[4 * x + 1];
                *v++ = line[4 * x + 3];
            }
        }
    }
}

FrameSlot* VeltraVideoCapturePvmi::FindFreeFrameSlot() {
    lock_acquire(&slot_lock_);
    FrameSlot* found = nullptr;
    for (FrameSlot& s : slots_) {
        if (s.in_flight || s.filled) continue;
        found = &s;
        break;
    }
    lock_release(&slot_lock_);
    if (found && !found->buffer) {
        void* b = emallocz(VIDEO_CAPTURE_FRAME_BYTES);
        // A slot without its buffer cannot take the frame: it is dropped as when none is free.
        if (is_error_ptr(b)) return nullptr;
        found->buffer = static_cast<u8*>(b);
    }
    return found;
}

FrameSlot* VeltraVideoCapturePvmi::FindOldestFrame() {
    lock_acquire(&slot_lock_);
    FrameSlot* oldest = nullptr;
    for (FrameSlot& s : slots_)
        if (s.filled && !s.in_flight && (!oldest || s.stamp < oldest->stamp)) oldest = &s;
    lock_release(&slot_lock_);
    return oldest;
}

void VeltraVideoCapturePvmi::receiveVideo(CamDevice*, CamFrame* frame, u32 argument, CamAttachment*,
                                          u32) {
    word_ptr<VeltraVideoCapturePvmi>(argument)->Receive(frame);
}

u32 VeltraVideoCapturePvmi::Receive(const CamFrame* frame) {
    if (!frame || !frame->pixels || !consumed_ || !notifier_) return 0;
    FrameSlot* slot = FindFreeFrameSlot();
    if (!slot) {
        stdio_printf("pvmi_video_capture: no free buffers in receiveVideo at %llus\n",
                     (unsigned long long)(time_now_ms() / 1000));
        dropped_++;
        return 0;
    }
    if (first_frame_) {
        first_frame_ = 0;
        first_stamp_ = frame->time;
    }
    convertYuyvToI420(word_ptr<u8>(frame->pixels), slot->buffer, VIDEO_CAPTURE_WIDTH,
                      VIDEO_CAPTURE_HEIGHT);
    lock_acquire(&slot_lock_);
    slot->filled = 1;
    slot->stamp = frame->time;
    lock_release(&slot_lock_);
    notifier_->Notify();
    sem_wait(consumed_);
    return 1;
}

s32 VeltraVideoCapturePvmi::connect(void** handle, MioObserver* observer) {
    *handle = this;
    if (observer) observer_ = observer;
    return MIO_SUCCESS;
}

MioTransfer* VeltraVideoCapturePvmi::openTransfer(void* handle) {
    if (handle != this || !observer_) return nullptr;
    transfer_open_ = 1;
    return Transfer();
}

void VeltraVideoCapturePvmi::closeTransfer(void*, MioTransfer*) {
    transfer_open_ = 0;
    if (camera_) camdispatch_remove_client(camera_, VIDEO_CAPTURE_CLIENT_SLOT);
    client_ = 0;
}

u32 VeltraVideoCapturePvmi::Command(u32 requested) {
    if (requested == MIO_ST_INIT_REQUESTED) {
        if (initialised_) {
            // A second Init does nothing, but is reported, so that no caller waits for it.
            Report(MIO_CMD_INIT, MIO_SUCCESS);
            return MIO_CMD_INIT;
        }
        initialised_ = 1;
        previous_ = state_;
        state_ = MIO_ST_INIT_REQUESTED;
        RunIfNotReady(0);
        return MIO_CMD_INIT;
    }
    if (requested == MIO_ST_START_REQUESTED) initialised_ = 1;
    return MioComponent::Command(requested);
}

void VeltraVideoCapturePvmi::ThreadLogon() {
    if (!logged_on_) {
        AddToScheduler();
        logged_on_ = 1;
    }
    thr_set_priority(thr_current(), 9);
}

void VeltraVideoCapturePvmi::writeComplete(s32, u32, void* context) {
    FrameSlot* slot = static_cast<FrameSlot*>(context);
    if (slot < slots_ || slot >= slots_ + VIDEO_CAPTURE_SLOTS) return;
    lock_acquire(&slot_lock_);
    slot->in_flight = 0;
    slot->filled = 0;
    lock_release(&slot_lock_);
}

void VeltraVideoCapturePvmi::statusUpdate(u32 flags) {
    if (!(flags & 1)) return;
    state_ = MIO_ST_START_REQUESTED;
    if (consumed_) sem_signal(consumed_);
    RunIfNotReady(0);
}

s32 VeltraVideoCapturePvmi::getParametersSync(void*, const char* key, PvmiKvp** records, s32* count,
                                              void*) {
    *count = 1;
    if (!key) return MIO_FAILURE;
    const u32 values[] = {kFormatYuv420,
                          kFormatYuv420,
                          kFormatYuv420,
                          bit_rate_,
                          VIDEO_CAPTURE_WIDTH,
                          VIDEO_CAPTURE_HEIGHT,
                          8};
    for (u32 i = 0; i < sizeof kKeys / sizeof kKeys[0]; i++) {
        if (strcmp(key, kKeys[i].asked) != 0) continue;
        s32 r = AllocateKvp(records, kKeys[i].record, 1);
        if (r != MIO_SUCCESS) return r;
        (*records)->value[0] = values[i];
        return MIO_SUCCESS;
    }
    return MIO_FAILURE;
}

s32 VeltraVideoCapturePvmi::releaseParameters(void* handle, PvmiKvp* records, s32 count) {
    if (!records) return MIO_SUCCESS;
    return MioComponent::releaseParameters(handle, records, count);
}

void VeltraVideoCapturePvmi::ComponentWork() {
    if (cancel_one_ || cancel_all_) return;
    if (state_ == CAPTURE_VIDEO_CAPTURING)
        DoRead();
    else if (state_ == CAPTURE_VIDEO_OVERFLOW)
        RunIfNotReady(0);
}

s32 VeltraVideoCapturePvmi::Perform(u32 requested) {
    switch (requested) {
    case MIO_ST_INIT_REQUESTED:
        return MIO_SUCCESS; // the state stays 2
    case MIO_ST_START_REQUESTED:
        return StartCamera();
    case MIO_ST_PAUSE_REQUESTED:
        WithdrawFrames(MIO_ST_PAUSED);
        return MIO_SUCCESS;
    case MIO_ST_STOP_REQUESTED:
        WithdrawFrames(MIO_ST_STOPPED);
        return MIO_SUCCESS;
    default:
        return MioComponent::Perform(requested);
    }
}

s32 VeltraVideoCapturePvmi::StartCamera() {
    if (camera_)
        camdispatch_add_client(camera_, VIDEO_CAPTURE_CLIENT_SLOT, 1, receiveVideo, ptr_word(this),
                               2);
    client_ = camera_ != nullptr;
    state_ = CAPTURE_VIDEO_CAPTURING;
    RunIfNotReady(0);
    return MIO_SUCCESS;
}

void VeltraVideoCapturePvmi::WithdrawFrames(u32 end_state) {
    lock_acquire(&slot_lock_);
    for (FrameSlot& s : slots_) {
        if (s.filled && !s.in_flight) {
            s.filled = 0;
            if (consumed_) sem_signal_noyield(consumed_);
        }
    }
    lock_release(&slot_lock_);
    if (camera_) camdispatch_remove_client(camera_, VIDEO_CAPTURE_CLIENT_SLOT);
    client_ = 0;
    state_ = end_state;
}

s32 VeltraVideoCapturePvmi::DoRead() {
    if (!transfer_open_) {
        if (consumed_) sem_signal_noyield(consumed_);
        return MIO_SUCCESS;
    }
    last_leave_ = 0;
    FrameSlot* slot = FindOldestFrame();
    if (!slot) return MIO_SUCCESS;
    lock_acquire(&slot_lock_);
    slot->in_flight = 1;
    lock_release(&slot_lock_);
    // Whole stamps, so that a wrap of their low words never turns time back.
    u32 stamp = u32(slot->stamp >= first_stamp_ ? slot->stamp - first_stamp_ : 0);
    MioTransferPeer* peer = peer_;
    u32 sequence = sequence_;
    last_leave_ = kit_trap_do([&] {
        peer->writeAsync(1, 1, slot->buffer, VIDEO_CAPTURE_FRAME_BYTES, sequence, &stamp, 0, slot);
    });
    sequence_++;
    if (last_leave_ == 0) {
        if (consumed_) sem_signal_noyield(consumed_);
        return MIO_SUCCESS;
    }
    lock_acquire(&slot_lock_);
    slot->in_flight = 0;
    slot->filled = 0;
    lock_release(&slot_lock_);
    if (last_leave_ == KIT_LEAVE_BUSY) {
        if (camera_) camdispatch_remove_client(camera_, VIDEO_CAPTURE_CLIENT_SLOT);
        client_ = 0;
        state_ = CAPTURE_VIDEO_OVERFLOW;
        stdio_printf("VeltraVideoCapturePvmi::DoRead entered PV_OVERFLOW state\n");
        return MIO_FAILURE;
    }
    stdio_printf("VeltraVideoCapturePvmi::DoRead Error from writeAsync %d\n", last_leave_);
    if (consumed_) sem_signal_noyield(consumed_);
    return MIO_FAILURE;
}
