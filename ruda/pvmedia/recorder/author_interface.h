// The recorder's engine-side object: it lives on the recorder's engine thread, owns the author
// engine, the capture components and their input nodes, and turns the handle's numbered
// requests into engine commands, answering each through veltra_recorder_complete. Requests
// from Java threads reach the engine thread through a small request object that a foreign
// thread completes.
#pragma once

#include "kits/mediakit/author/author_engine.h"
#include "ruda/arm/sync/lock.h"

class VeltraRecorder;
class VeltraAudioCapturePvmi;
class VeltraPvAuthorInterface;

constexpr s32 AUTHOR_IDLE_MARK = 20;
constexpr u32 AUTHOR_REQUEST_RECORDS = 6;
constexpr s32 AUTHOR_DEFAULT_VIDEO_BPS = 58850;

struct AuthorRequestRecord {
    AuthorRequestRecord* next;
    AuthorRequestRecord* prev;
    s32 code;
};

class VeltraPvAuthorInterfaceRequestAO : public KitActive {
  public:
    explicit VeltraPvAuthorInterfaceRequestAO(VeltraPvAuthorInterface* owner)
        : KitActive(0, "VeltraPvAuthorInterfaceRequestAO"), owner_(owner) {}
    void Run() override;

  private:
    VeltraPvAuthorInterface* owner_;
};

class VeltraPvAuthorInterface : public KitActive {
  public:
    explicit VeltraPvAuthorInterface(VeltraRecorder* handle);
    ~VeltraPvAuthorInterface() override;
    static void* operator new(unsigned long size) noexcept;
    static void operator delete(void* p);

    // 1 when queued, 0 otherwise (an unknown code, or no free record).
    s32 PostRequest(s32 code, void* argument);
    // Request 0 on the engine thread: builds the scheduler and the engine, answers, and runs
    // the scheduler until request 19 stops it.
    void Serve();
    void Run() override;

    void CommandCompleted(const AuthorResponse& response);
    void HandleErrorEvent(s32 code);
    void HandleInformationalEvent(s32 type);

    void SetVideoBitRate(s32 bps) { video_bit_rate_ = bps; }
    void SetMaxSize(s32 bytes) { max_size_ = bytes; }
    s32 MaxSize() const { return max_size_; }
    void SetMetadata(u32 index, const u16* chars, u32 length);
    s64 Duration() const { return duration_; }
    void* VideoComponent() const { return video_component_; }
    PVAuthorEngine* Engine() const { return engine_; }
    VeltraAudioCapturePvmi* AudioComponent() const { return audio_component_; }

  private:
    class Observer : public AuthorObserver {
      public:
        explicit Observer(VeltraPvAuthorInterface* o) : o_(o) {}
        void CommandCompleted(const AuthorResponse& r) override { o_->CommandCompleted(r); }
        void HandleErrorEvent(s32 code) override { o_->HandleErrorEvent(code); }
        void HandleInformationalEvent(s32 type) override { o_->HandleInformationalEvent(type); }

      private:
        VeltraPvAuthorInterface* o_;
    };

    void Serve(s32 code);
    void Answer(s32 code, s32 kit_status);
    s32 PrepareOutput();
    void ReleaseConfigurations();
    void DeleteVideo();
    void DeleteAudio();
    AuthorRequestRecord* Take(AuthorRequestRecord* head, LockWord* lock);
    void Put(AuthorRequestRecord* head, LockWord* lock, AuthorRequestRecord* r);

    VeltraRecorder* handle_;
    Observer observer_{this};
    KitScheduler* scheduler_ = nullptr;
    s32 last_request_ = 0;
    s32 in_flight_ = AUTHOR_IDLE_MARK;
    s32 expected_id_ = 0;
    s32 leave_code_ = 0;
    PVAuthorEngine* engine_ = nullptr;
    PvmfMediaInputNode* audio_node_ = nullptr;
    PvmfMediaInputNode* video_node_ = nullptr;
    void* composer_ = nullptr;
    AuthorClipConfig* clip_ = nullptr;
    void* audio_encoder_ = nullptr;
    void* video_encoder_ = nullptr;
    AuthorSizeConfig* size_ = nullptr;
    s32 max_size_ = -1;
    s32 video_bit_rate_ = AUTHOR_DEFAULT_VIDEO_BPS;
    void* request_argument_ = nullptr;
    u16* metadata_[7] = {};
    u32 metadata_length_[7] = {};
    s64 duration_ = 0;
    s64 segment_start_ = 0;
    s64 last_stop_ = 0;
    bool segment_open_ = false; // recording since segment_start_
    VeltraAudioCapturePvmi* audio_component_ = nullptr;
    void* video_component_ = nullptr;
    LockWord free_lock_ = 0, pending_lock_ = 0;
    AuthorRequestRecord free_head_{}, pending_head_{};
    AuthorRequestRecord pool_[AUTHOR_REQUEST_RECORDS] = {};
    VeltraPvAuthorInterfaceRequestAO* request_object_ = nullptr;
};
