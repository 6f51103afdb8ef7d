// The author engine: records sound alone into an AMR file, or pictures and sound into a 3GP
// file, from media input nodes. Commands return an id and complete later, on the engine's
// thread, through the observer's CommandCompleted; errors and the size limit are told through
// its other two operations.
#pragma once

#include "kits/mediakit/author/amr_encoder.h"
#include "kits/mediakit/author/file_mux.h"
#include "kits/mediakit/author/h263_encoder.h"
#include "kits/mediakit/author/input_node.h"
#include "kits/mediakit/kit_sched.h"

struct VeltraFile;

constexpr s32 AUTHOR_SUCCESS = 1, AUTHOR_FAILURE = -1, AUTHOR_BAD_STATE = -2;
constexpr s32 AUTHOR_INFO_MAX_SIZE_REACHED = 2048;
constexpr s32 AUTHOR_ERROR_WRITE = -20, AUTHOR_ERROR_ENCODE = -21;
enum AuthorState : s32 {
    AUTHOR_IDLE = 0,
    AUTHOR_OPENED = 1,
    AUTHOR_INITIALIZED = 2,
    AUTHOR_RECORDING = 3,
    AUTHOR_PAUSED = 4,
    AUTHOR_ERROR = 5,
};

extern const char AUTHOR_COMPOSER_3GP[];      // "/x-pvmf/ff-mux/3gp"
extern const char AUTHOR_COMPOSER_AMR[];      // "/x-pvmf/ff-mux/amr-nb"
extern const char AUTHOR_ENCODER_H263[];      // "/x-pvmf/video/encode/h263"
extern const char AUTHOR_ENCODER_AMR_NB[];    // "/x-pvmf/audio/encode/amr-nb"
extern const MioUuid AUTHOR_SIZE_CONFIG_UUID; // 09b87b61-34bc-4ccb-8504-5393db5f352d

struct AuthorResponse {
    s32 id;
    s32 status;
    void* data;
};

class AuthorObserver {
  public:
    virtual void CommandCompleted(const AuthorResponse& response) = 0;
    virtual void HandleErrorEvent(s32 code) = 0;
    virtual void HandleInformationalEvent(s32 type) = 0;

  protected:
    ~AuthorObserver() = default;
};

// The composer's clip configuration, by position: the output name, a descriptor (not
// offered), the time scale, then the clip strings.
class AuthorClipConfig {
  public:
    virtual void release() = 0;
    virtual s32 SetOutputFileName(const u16* name, u32 length) = 0;
    virtual s32 SetOutputFileDescriptor(s32 descriptor) = 0;
    virtual s32 SetTimeScale(u32 scale) = 0;
    virtual s32 SetVersion(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetTitle(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetAuthor(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetCopyright(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetDescription(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetRating(const u16* text, u32 length, u32 language) = 0;
    virtual s32 SetCreationDate(const u16* text, u32 length) = 0;

  protected:
    ~AuthorClipConfig() = default;
};

class AuthorSizeConfig {
  public:
    virtual void release() = 0;
    virtual s32 SetMaxFileSize(bool enable, u32 bytes) = 0;

  protected:
    ~AuthorSizeConfig() = default;
};

class AuthorVideoEncoderConfig {
  public:
    virtual void release() = 0;
    virtual s32 SetNumLayers(u32 layers) = 0;
    virtual s32 SetOutputBitRate(u32 layer, u32 bps) = 0;
    virtual s32 SetOutputFrameSize(u32 layer, u32 width, u32 height) = 0;
    virtual s32 SetOutputFrameRate(u32 layer, u32 fps) = 0;
    virtual s32 SetIFrameInterval(u32 pictures) = 0;

  protected:
    ~AuthorVideoEncoderConfig() = default;
};

class AuthorAudioEncoderConfig {
  public:
    virtual void release() = 0;
    virtual s32 SetMaxNumOutputFramesPerBuffer(u32 frames) = 0;
    virtual s32 SetOutputMode(u32 mode) = 0;

  protected:
    ~AuthorAudioEncoderConfig() = default;
};

class PVAuthorEngine : public KitActive {
  public:
    static PVAuthorEngine* Create(AuthorObserver* observer); // null when memory is short
    static void Delete(PVAuthorEngine* engine);
    ~PVAuthorEngine() override;

    // Each answers the command's id, or leaves (KIT_LEAVE_BUSY while a command is under way,
    // KIT_LEAVE_ARGUMENT for what it does not know).
    s32 Open();
    s32 Close();
    s32 AddDataSource(PvmfMediaInputNode* node);
    s32 RemoveDataSource(PvmfMediaInputNode* node);
    s32 SelectComposer(const char* mime, AuthorClipConfig** config);
    s32 QueryInterface(const MioUuid& uuid, AuthorSizeConfig** config);
    s32 AddMediaTrack(PvmfMediaInputNode* node, const char* mime, void* composer, void** config);
    s32 Init();
    s32 Start();
    s32 Pause();
    s32 Resume();
    s32 Stop();
    s32 Reset();
    s32 GetState() const { return state_; }

    void Run() override;

    // What tests read.
    u32 FileBytes() const { return mux_ ? mux_->bytes() : 0; }
    u64 AudioFrames() const { return audio_frames_; }
    u64 VideoPictures() const { return video_pictures_; }
    u32 MaxFileSize() const { return max_size_enabled_ ? max_size_ : 0; }

  private:
    explicit PVAuthorEngine(AuthorObserver* observer);
    struct Track;
    struct Command {
        s32 kind, id;
        PvmfMediaInputNode* node;
    };
    s32 Queue(s32 kind, PvmfMediaInputNode* node = nullptr);
    void Finish(s32 status, void* data = nullptr);
    bool NodesCommand(u32 command);
    s32 OpenOutput();
    void CloseOutput(bool complete);
    void Fail(s32 code);
    void ConsumeAudio(const u8* data, u32 length);
    void ConsumeVideo(const u8* data, u32 length, u32 stamp_ms);
    bool WouldPassLimit(u32 more) const;
    void LimitReached();

    struct OutputSink;
    friend struct OutputSink;
    class Faces;
    friend class Faces;
    class Sink;
    friend class Sink;

    AuthorObserver* observer_;
    Faces* faces_ = nullptr;
    Sink* sink_ = nullptr;
    s32 state_ = AUTHOR_IDLE;
    s32 next_id_ = 0;
    Command command_{};
    bool command_pending_ = false;
    u32 node_reports_wanted_ = 0;
    // What a pause or stop does once the nodes have reported: the sound and pictures they
    // hand on while they stop still belong to the recording.
    enum AfterNodes : u8 { AFTER_NOTHING, AFTER_PAUSE, AFTER_STOP, AFTER_RESET };
    AfterNodes after_nodes_ = AFTER_NOTHING;
    s32 node_status_ = AUTHOR_SUCCESS;
    PvmfMediaInputNode* sources_[2] = {};
    PvmfMediaInputNode* audio_node_ = nullptr;
    PvmfMediaInputNode* video_node_ = nullptr;
    bool audio_track_ = false, video_track_ = false;
    bool composer_ = false, three_gp_ = false;
    u16* output_name_ = nullptr;
    u32 output_length_ = 0;
    char* strings_[MUX_STRINGS] = {};
    bool max_size_enabled_ = false;
    u32 max_size_ = 0;
    u32 audio_mode_ = 7, frames_per_buffer_ = 10;
    u32 video_bps_ = 58850, video_fps_ = 8, video_intra_ = 8;
    VeltraFile* file_ = nullptr;
    FileMux* mux_ = nullptr;
    AmrEncoder* amr_ = nullptr;
    H263Encoder* h263_ = nullptr;
    bool recording_ = false, limited_ = false, resumed_ = false, limit_hit_ = false;
    u64 audio_frames_ = 0, video_pictures_ = 0;
    s64 last_picture_ = -1;
    u32 video_offset_ms_ = 0, last_stamp_ms_ = 0;
    u8* picture_ = nullptr; // 4:2:0 copy of the component's picture

    void NodesStopped();
};
