// The engine-side half of one media player: on the handle's engine thread it owns the kit's
// player engine, runs the kit's scheduler and turns the requests that caller threads post into
// chains of steps, one engine command at a time, answering each request with one reply to the
// handle and relaying what the engine reports on its own as engine events.
#pragma once

#include "kits/mediakit/player/player_engine.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/pvmedia/player/clip_info.h"
#include "ruda/pvmedia/player/frame_time.h"

struct veltra_player;
class VeltraAudioPlaybackPvmi;
class VeltraVideoPlaybackPvmi;
class VeltraPvPlayerInterface;

constexpr u32 PLAYER_STEPS = 14;

struct PlayerStep {
    PlayerStep* next;
    PlayerStep* prev;
    PlayerStep* chained;
    u32 code;
};

// Interface states (besides the phases a step briefly leaves there).
enum : u32 {
    PI_SHUT_DOWN = 11,
    PI_IDLE = 22,
    PI_WAITING = 23,
    PI_ENGINE_ERROR = 24,
    PI_RECOVERY = 25,
};

class VeltraPvPlayerInterfaceRequestAO : public KitActive {
  public:
    KIT_HEAP_OBJECT
    VeltraPvPlayerInterfaceRequestAO() : KitActive(0, "VeltraPvPlayerInterfaceRequestAO") {}
    void Run() override;
    VeltraPvPlayerInterface* owner = nullptr;
};

class VeltraPvPlayerInterface : public KitTimerActive,
                                public PVCommandStatusObserver,
                                public PVInformationalEventObserver,
                                public PVErrorEventObserver {
  public:
    KIT_HEAP_OBJECT
    VeltraPvPlayerInterface();
    ~VeltraPvPlayerInterface() override;

    // 1 when queued (a reply follows), 0 when refused.
    s32 PostRequest(u32 code, const void* argument, s32 value);

    void Run() override;
    void CommandCompleted(const PVCmdResponse& response) override;
    void HandleErrorEvent(const PVAsyncErrorEvent& event) override;
    void HandleInformationalEvent(const PVAsyncInformationalEvent& event) override;

    // For the handle, under its lock.
    VeltraVideoPlaybackPvmi* VideoOutput() const { return video_output_; }
    VeltraAudioPlaybackPvmi* AudioOutput() const { return audio_output_; }
    u32 Position() const { return position_; }
    u32 Duration() const { return clip_.duration; }
    u32 FrameRate() const { return clip_.frame_rate; }
    u32 State() const { return state_; }
    s32 MapTimeToFrame(s64 us) const { return player_time_to_frame(&frame_time_, us); }
    s64 MapFrameToTime(s32 frame) const { return player_frame_to_time(&frame_time_, frame); }
    // One string (buffer, bytes, encoding) under the metadata lock.
    void String(u32 which, const u8** buffer, u32* length, u32* encoding);

    veltra_player* handle = nullptr;

  private:
    friend struct PlayerInterfaceTestPeer; // sets the track flags no clip gives together
    bool TakeSteps(u32 n, PlayerStep** out);
    void GiveBack(PlayerStep* s);
    void DropChain();
    void PushFront(PlayerStep* first);
    void Reply(s32 status, bool with_position = false, u32 a = 0, u32 b = 0, s64 value = 0);
    void Continue() { RunIfNotReady(0); }
    void Perform(u32 step);
    template <class F> bool Issue(u32 phase, F&& call);
    void Shutdown();
    void EndOfClip();
    void ErrorHandlingComplete();
    s32 EngineState();
    s64 PositionMs();
    bool MakeSink(bool video);
    void DeleteSink(bool video);
    // The clip's duration, timescale, strings and frame rate from the metadata values.
    void ExtractMetadata();
    // Empties the track list and lets the frame/time interface go (nothing without one).
    void ReleaseFrameTimeInterface() { player_release_frame_time(&frame_time_); }

    u32 request_code_ = 0, completing_ = 0, leave_code_ = 0, current_ = 0;
    u32 state_ = PI_IDLE, phase_ = 0;
    PVPlayerEngine* engine_ = nullptr;
    PVPlayerDataSourceURL* source_ = nullptr;
    PVPlayerDataSinkPVMFNode* video_sink_ = nullptr;
    PVPlayerDataSinkPVMFNode* audio_sink_ = nullptr;
    PVMediaOutputNode* video_node_ = nullptr;
    PVMediaOutputNode* audio_node_ = nullptr;
    u32 pending_id_ = 0;
    VeltraVideoPlaybackPvmi* video_output_ = nullptr;
    VeltraAudioPlaybackPvmi* audio_output_ = nullptr;
    const u16* url_ = nullptr;
    u32 kind_ = 0;
    PVPPlaybackPosition begin_{0, 0, 1}, end_{0, 0, 1};
    PVPMetadataKeys keys_{};
    PVPMetadataValues values_{};
    u32 available_ = 0;
    ClipInfo clip_{};
    u32 position_ = 0;
    s32 loops_left_ = 1;
    LockWord free_lock_ = 0, pending_lock_ = 0, metadata_lock_ = 0;
    PlayerStep free_{}, pending_{};
    PlayerStep* pool_ = nullptr;
    PlayerStep* chain_ = nullptr;
    VeltraPvPlayerInterfaceRequestAO* notifier_ = nullptr;
    u8 has_audio_ = 1, has_video_ = 1;
    u8 audio_added_ = 0, video_added_ = 0;
    u8 issued_ = 0, delay_next_ = 0, started_ = 0, loop_filter_ = 0, recovery_ = 0;
    u8 shutdown_asked_ = 0; // a shutdown was queued in the engine error state
    PlayerFrameTime frame_time_{};
    KitFrameTime* queried_ = nullptr;

    friend void veltra_player_engine_thread(void*);
};
