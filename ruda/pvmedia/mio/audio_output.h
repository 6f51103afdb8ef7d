// The audio output component: decoded PCM written by the output node is queued in place, pulled
// by the sound engine's output thread through a PCM stream's fill callback, and handed back to
// the node by the write-complete notifier on the engine thread. It also keeps the node's
// playback clock in step with the frames actually played.
#pragma once

#include "kits/mediakit/kit_clock.h"
#include "kits/sound/snd.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/pvmedia/mio/mio_component.h"

// One outstanding write; on exactly one of the free, queued and done lists.
struct WriteNode {
    WriteNode* next;
    WriteNode* prev;
    u32 format_type;
    u32 format_index;
    const u8* read; // where the unconsumed bytes begin
    const u8* data; // the write's data pointer
    u32 remaining;
    u32 command_id;
    u32 timestamp;
};

// A circular doubly linked list with its head as the sentinel.
struct WriteList {
    WriteNode head;
    void init() { head.next = head.prev = &head; }
    bool empty() const { return head.next == &head; }
    WriteNode* first() { return empty() ? nullptr : head.next; }
    void push_back(WriteNode* n);
    void push_front(WriteNode* n);
    static void unlink(WriteNode* n);
};

enum : u32 {
    AUDIO_ST_STARTING = 6,
    AUDIO_ST_STARTED = 7,
    AUDIO_ST_PAUSING = 16,
    AUDIO_ST_FLUSHING = 19,
    AUDIO_ST_STOPPING = 24,
    AUDIO_ST_INCOMPLETE = 28, // initialised with an incomplete format
};

enum : u32 {
    STREAM_NONE = 0,
    STREAM_CREATED = 1,
    STREAM_STARTING = 2,
    STREAM_PLAYING = 3,
    STREAM_PAUSING = 4,
    STREAM_PAUSED = 5,
    STREAM_STOPPING = 6,
};

constexpr u32 AUDIO_WRITE_RECORDS = 12;
constexpr u32 AUDIO_SHORT_CLIP_PAUSE_MS = 250;

class VeltraAudioPlaybackPvmi : public MioComponent {
  public:
    explicit VeltraAudioPlaybackPvmi(KitAllocator* allocator = &kit_heap_allocator);
    ~VeltraAudioPlaybackPvmi() override;

    // For the player interface and handle.
    void setClipDuration(u32 ms);
    u16 setVolume(u16 percent);
    u16 getVolume();
    bool setPcmFormat(u32 bits, u32 channels, u64 rate);

    // The stream buffer's size for a sample rate.
    static u32 BufferBytes(u64 rate);
    // An 8-bit sample widened to the stream's 16 bits.
    static s16 Widen8(u8 b);

    // Inspection.
    u32 StreamState() const { return stream_state_; }
    SndStream* Stream() const { return stream_; }
    u32 PauseDelay() const { return pause_delay_; }
    u64 SampleRate() const { return rate_; }
    u32 Bits() const { return bits_; }
    u32 Channels() const { return channels_; }
    u32 QueuedBytes() const { return queued_bytes_; }
    u32 CurrentCommand() const { return current_id_; }
    u64 OutputPositionUs();

    // The fill callback of the stream (the sound engine's output thread).
    static s32 StreamCallback(u32 context, s32 message, SndStreamInfo* info);

    bool ConstructionComplete() override { return pool_ != nullptr; }
    MioTransfer* openTransfer(void* handle) override;
    void closeTransfer(void* handle, MioTransfer* transfer) override;
    u32 QueryUUID(MioUuid* list, u32* count) override;
    u32 QueryInterface(const MioUuid& uuid, void** out) override;
    u32 Command(u32 requested_state) override;
    u32 CancelCommand(u32 command_id) override;
    u32 CancelAllCommands() override;
    void capAddReference() override { references_++; }
    void capRemoveReference() override {
        if (references_ > 0) references_--;
    }
    bool capQueryInterface(const MioUuid& uuid, void** out) override;
    void setParametersSync(void* handle, PvmiKvp* records, s32 count, PvmiKvp** failed) override;
    u32 writeAsync(u8 format_type, u32 format_index, const u8* data, u32 length, u32 sequence,
                   const u32* timestamp, u32 flags, void* context) override;
    s32 clockSet(void* clock) override;
    void clockStarted() override;
    void clockStopped() override;
    void Run() override;
    void NotifierRun(MioNotifier* notifier) override;

  private:
    s32 Fill(SndStreamInfo* info);
    void Released(SndStreamInfo* info);
    void SetStreamState(u32 state, bool unless_stopping = false);
    void SilenceTail();
    s32 CreateOutputStream();
    s32 StartOutput();
    s32 StreamStart();
    s32 StreamStop();
    s32 StreamPause();
    s32 StreamResume();
    s32 WaitWhile(u32 state);
    bool StreamUsable(); // under the monitor: a stream in a state other than 0 and 6
    void DiscardQueued();
    void DrainCompletedWrites();
    void ReportCommand(u32 id, s32 status);
    u32 InputFrameBytes() const { return bits_ / 8 * channels_; }

    u64 clip_bytes_ = 0;
    u64 rate_ = 8000;
    u64 earlier_frames_ = 0;
    u64 segment_frames_ = 0;
    u64 segment_base_ = 0;
    u64 clock_time_ = 0, timebase_time_ = 0;
    u64 position_ = 0;
    KitClock* clock_ = nullptr;
    u32 current_id_ = 0;
    MioNotifier* notifier_ = nullptr;
    SndStream* volatile stream_ = nullptr;
    volatile u32 stream_state_ = STREAM_NONE;
    Monitor monitor_ = 0;
    WriteNode* pool_ = nullptr;
    LockWord queue_lock_ = 0, free_lock_ = 0, done_lock_ = 0;
    WriteList free_, queued_, done_;
    volatile u32 queued_bytes_ = 0;
    u32 pause_delay_ = 0;
    u32 run_marker_ = 0;
    u32 bits_ = 16;
    u32 channels_ = 1;
    u32 references_ = 0;
    u16 volume_ = 100;
    u8 busy_ = 0;
    u8 rate_set_ = 0, channels_set_ = 0, format_set_ = 0;
    u8 start_pending_ = 0;
    u8 start_reported_ = 0;
    u8 accepting_ = 0;
    u8 awaiting_first_data_ = 1;
    volatile u8 has_data_ = 0;
    volatile u8 end_reached_ = 1;
    u8 cancelled_in_run_ = 0;
};
