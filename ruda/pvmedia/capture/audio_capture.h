// The microphone capture component: PCM from the kernel's audio capture queue, handed to its
// node buffer by buffer without copying (16-bit samples, 8000 Hz, one channel). A capture
// thread of its own waits for each filled buffer, guarded by a one-second watchdog, and wakes
// the engine thread through the component's notifier.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/pvmedia/mio/mio_component.h"

struct AudioBuffer;
struct AudioQueue;
struct KernelThread;
struct Semaphore;

// Command states of a capture component beyond the shared ones.
enum : u32 { CAPTURE_ST_CAPTURING = 11, CAPTURE_ST_BUSY = 14 };

class VeltraAudioCapturePvmi : public MioComponent {
  public:
    VeltraAudioCapturePvmi();
    ~VeltraAudioCapturePvmi() override;

    s32 connect(void** handle, MioObserver* observer) override;
    void writeComplete(s32 status, u32 command_id, void* context) override;
    void statusUpdate(u32 flags) override;
    s32 getParametersSync(void* handle, const char* key, PvmiKvp** records, s32* count,
                          void* context) override;
    void ComponentWork() override;
    s32 Perform(u32 requested_state) override;
    bool InitJoinsScheduler() override { return true; }

    // What tests read.
    u32 WritesIssued() const { return writes_issued_; }
    u32 ReleaseThreshold() const { return release_threshold_; }
    bool CaptureFailed() const { return capture_failed_; }
    KernelThread* CaptureThread() const { return thread_; }

  private:
    static u32 capture_thread(u32 argument);
    s32 InitAction();
    s32 StartCapture();
    s32 StopCapture(bool exit);
    s32 DeliverCapturedBuffer();
    s32 DropCapturedBuffer();
    void CloseCaptureQueue();
    u32 RelativeStamp(u64 stamp);
    void DeliverKeptSound();

    MioNotifier* notifier_ = nullptr;
    Semaphore* request_ = nullptr;
    Semaphore* stopped_ = nullptr;
    KernelThread* thread_ = nullptr;
    LockWord state_lock_ = 0;
    AudioBuffer* current_ = nullptr;
    u32 relative_stamp_ = 0;
    u32 first_stamp_ = 0;
    u64 last_stamp_ = 0; // the last delivered buffer's full stamp
    u32 buffer_length_ = 0;
    u32 sequence_ = 0;
    u32 writes_issued_ = 0;
    u32 release_threshold_ = 0;
    s32 last_leave_ = 0;
    u8 stop_requested_ = 0, exit_requested_ = 0, capture_failed_ = 0, holding_ = 0;
    u8 first_buffer_ = 1;
    u8 queue_closed_ = 0;  // the capture thread closed the queue since the last start
    u8 capture_ended_ = 0; // the capture thread captures no more (its queue stays closed)
    u8 restarted_ = 0;     // a start opened the queue since it was last closed
    // Sound that was still queued when the queue closed, up to the moment the stop was asked
    // for: handed to the node once the queue is closed.
    u8* kept_ = nullptr;
    u32 kept_length_ = 0;
    u64 kept_stamp_ = 0;
    u64 stop_ms_ = 0; // when the last stop was asked for
};

// The capture queue the components use (set by the Init action).
AudioQueue* audio_capture_queue();
