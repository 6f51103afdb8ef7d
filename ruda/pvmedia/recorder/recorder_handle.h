// The recorder handle's record, shared by the handle's operations and its engine interface.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"
#include "ruda/pvmedia/recorder/veltra_recorder.h"

struct KernelThread;
struct Semaphore;
class VeltraPvAuthorInterface;

struct RecorderEventRecord {
    RecorderEventRecord* next;
    RecorderEventRecord* prev;
    s32 code;
    s64 value;
};

// Handle states.
enum : s32 {
    RECORDER_CREATED = 0,
    RECORDER_ENGINE = 1,
    RECORDER_OPENED = 2,
    RECORDER_PREPARED = 3,
    RECORDER_RECORDING = 5,
    RECORDER_PAUSED = 6,
    RECORDER_LIMITED = 9, // stopped by the size limit
    RECORDER_CLOSED = 10,
    RECORDER_GONE = 11,
};

// Request codes of the engine interface.
enum : s32 {
    REQ_CREATE = 0,
    REQ_OPEN,
    REQ_VIDEO_SOURCE,
    REQ_AUDIO_SOURCE,
    REQ_COMPOSER,
    REQ_SIZE_INTERFACE,
    REQ_OUTPUT,
    REQ_MAX_SIZE,
    REQ_VIDEO_TRACK,
    REQ_AUDIO_TRACK,
    REQ_INIT,
    REQ_START,
    REQ_PAUSE,
    REQ_RESUME,
    REQ_STOP,
    REQ_RESET,
    REQ_REMOVE_VIDEO,
    REQ_REMOVE_AUDIO,
    REQ_CLOSE,
    REQ_END_THREAD,
    REQ_CODES,
};

class VeltraRecorder {
  public:
    explicit VeltraRecorder(MediaObject* owner);
    virtual ~VeltraRecorder();
    static void* operator new(unsigned long size) noexcept;
    static void operator delete(void* p);
    VeltraRecorder(const VeltraRecorder&) = delete;
    VeltraRecorder& operator=(const VeltraRecorder&) = delete;

    MediaObject* owner;
    VeltraPvAuthorInterface* engine = nullptr;
    u16* output_name = nullptr; // kernel heap, output_length units (no terminator counted)
    u32 output_length = 0;
    Semaphore* reply = nullptr;
    s32 reply_status = 0;
    s32 reply_values[4] = {};
    s32 public_state = 0;
    s32 state = RECORDER_CREATED;
    KernelThread* engine_thread = nullptr;
    void* video_component = nullptr;
    RecorderEventRecord* pool = nullptr;
    RecorderEventRecord free_head{}, pending_head{};
    LockWord free_lock = 0, pending_lock = 0;
    Semaphore* events = nullptr;
    Semaphore* ended = nullptr;
    s32 video_bitrate = 0;
    u8 audio_wanted = 0, video_wanted = 0;
    u8 audio_added = 0, video_added = 0;
    u32 abandoned_replies = 0; // requests whose answers come after their waits were interrupted
};

// The Java media object hook: the media natives set it to tell a media object which kernel
// thread runs its engine (null when none).
extern void (*recorder_engine_thread_hook)(MediaObject* owner, KernelThread* thread);
