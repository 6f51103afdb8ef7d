#include "kits/mediakit/author/author_engine.h"

#include <cstring>

#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_string.h"
#include "kits/mediakit/oscl.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

const char AUTHOR_COMPOSER_3GP[] = "/x-pvmf/ff-mux/3gp";
const char AUTHOR_COMPOSER_AMR[] = "/x-pvmf/ff-mux/amr-nb";
const char AUTHOR_ENCODER_H263[] = "/x-pvmf/video/encode/h263";
const char AUTHOR_ENCODER_AMR_NB[] = "/x-pvmf/audio/encode/amr-nb";
const MioUuid AUTHOR_SIZE_CONFIG_UUID = {
    0x09B87B61, 0x34BC, 0x4CCB, {0x85, 0x04, 0x53, 0x93, 0xDB, 0x5F, 0x35, 0x2D}};

namespace {

enum : s32 {
    CMD_OPEN,
    CMD_CLOSE,
    CMD_ADD_SOURCE,
    CMD_REMOVE_SOURCE,
    CMD_COMPOSER,
    CMD_QUERY,
    CMD_TRACK,
    CMD_INIT,
    CMD_START,
    CMD_PAUSE,
    CMD_RESUME,
    CMD_STOP,
    CMD_RESET,
};

// Room a 3GP file keeps for what it writes when it ends: the index of every sample, its
// boxes and the clip strings. An AMR file writes nothing more.
constexpr u32 kTrailerReserve = 2048, kPerSampleReserve = 16;

// A UTF-8 copy of UTF-16 text on the kernel heap (null when there is none or no memory).
char* utf8_of(const u16* text, u32 length) {
    if (!text) return nullptr;
    char* out = static_cast<char*>(emalloc(length * 3 + 1));
    if (is_error_ptr(out)) return nullptr;
    u32 n = 0;
    for (u32 i = 0; i < length; i++) {
        u32 c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (c < 0x800) {
            out[n++] = char(0xC0 | c >> 6);
            out[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = char(0xE0 | c >> 12);
            out[n++] = char(0x80 | ((c >> 6) & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        } else {
            // Four bytes fit: a pair of units became one code point.
            out[n++] = char(0xF0 | c >> 18);
            out[n++] = char(0x80 | ((c >> 12) & 0x3F));
            out[n++] = char(0x80 | ((c >> 6) & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    return out;
}

} // namespace

// The configuration interfaces, as member objects of one record.
class PVAuthorEngine::Faces {
  public:
    explicit Faces(PVAuthorEngine* e) : clip(e), size(e), video(e), audio(e) {}
    KIT_HEAP_OBJECT

    class Clip : public AuthorClipConfig {
      public:
        explicit Clip(PVAuthorEngine* e) : e_(e) {}
        void release() override {}
        s32 SetOutputFileName(const u16* name, u32 length) override {
            if (!name || !length || length > 1024) return AUTHOR_FAILURE;
            u16* copy = static_cast<u16*>(emalloc((length + 1) * 2));
            if (is_error_ptr(copy)) return AUTHOR_FAILURE;
            memcpy(copy, name, length * 2);
            copy[length] = 0;
            if (e_->output_name_) efree(e_->output_name_);
            e_->output_name_ = copy;
            e_->output_length_ = length;
            return AUTHOR_SUCCESS;
        }
        s32 SetOutputFileDescriptor(s32) override { return AUTHOR_FAILURE; }
        s32 SetTimeScale(u32) override { return AUTHOR_SUCCESS; }
        s32 SetVersion(const u16*, u32, u32) override { return AUTHOR_SUCCESS; }
        s32 SetTitle(const u16* t, u32 n, u32) override { return Keep(MUX_TITLE, t, n); }
        s32 SetAuthor(const u16* t, u32 n, u32) override { return Keep(MUX_AUTHOR, t, n); }
        s32 SetCopyright(const u16* t, u32 n, u32) override { return Keep(MUX_COPYRIGHT, t, n); }
        s32 SetDescription(const u16* t, u32 n, u32) override {
            return Keep(MUX_DESCRIPTION, t, n);
        }
        s32 SetRating(const u16* t, u32 n, u32) override { return Keep(MUX_GENRE, t, n); }
        s32 SetCreationDate(const u16* t, u32 n) override { return Keep(MUX_DATE, t, n); }

      private:
        s32 Keep(MuxString which, const u16* text, u32 length) {
            char* s = utf8_of(text, length);
            if (!s) return AUTHOR_FAILURE;
            if (e_->strings_[which]) efree(e_->strings_[which]);
            e_->strings_[which] = s;
            return AUTHOR_SUCCESS;
        }
        PVAuthorEngine* e_;
    } clip;

    class Size : public AuthorSizeConfig {
      public:
        explicit Size(PVAuthorEngine* e) : e_(e) {}
        void release() override {}
        s32 SetMaxFileSize(bool enable, u32 bytes) override {
            e_->max_size_enabled_ = enable;
            e_->max_size_ = bytes;
            return AUTHOR_SUCCESS;
        }

      private:
        PVAuthorEngine* e_;
    } size;

    class Video : public AuthorVideoEncoderConfig {
      public:
        explicit Video(PVAuthorEngine* e) : e_(e) {}
        void release() override {}
        s32 SetNumLayers(u32 layers) override {
            return layers == 1 ? AUTHOR_SUCCESS : AUTHOR_FAILURE;
        }
        s32 SetOutputBitRate(u32 layer, u32 bps) override {
            if (layer || !bps) return AUTHOR_FAILURE;
            e_->video_bps_ = bps;
            return AUTHOR_SUCCESS;
        }
        s32 SetOutputFrameSize(u32 layer, u32 w, u32 h) override {
            return !layer && w == H263_WIDTH && h == H263_HEIGHT ? AUTHOR_SUCCESS : AUTHOR_FAILURE;
        }
        s32 SetOutputFrameRate(u32 layer, u32 fps) override {
            if (layer || !fps || fps > 30) return AUTHOR_FAILURE;
            e_->video_fps_ = fps;
            return AUTHOR_SUCCESS;
        }
        s32 SetIFrameInterval(u32 pictures) override {
            e_->video_intra_ = pictures;
            return AUTHOR_SUCCESS;
        }

      private:
        PVAuthorEngine* e_;
    } video;

    class Audio : public AuthorAudioEncoderConfig {
      public:
        explicit Audio(PVAuthorEngine* e) : e_(e) {}
        void release() override {}
        s32 SetMaxNumOutputFramesPerBuffer(u32 frames) override {
            if (!frames) return AUTHOR_FAILURE;
            e_->frames_per_buffer_ = frames;
            return AUTHOR_SUCCESS;
        }
        s32 SetOutputMode(u32 mode) override {
            if (mode > 7) return AUTHOR_FAILURE;
            e_->audio_mode_ = mode;
            if (e_->amr_) e_->amr_->set_mode(mode);
            return AUTHOR_SUCCESS;
        }

      private:
        PVAuthorEngine* e_;
    } audio;
};

class PVAuthorEngine::Sink : public InputNodeSink {
  public:
    KIT_HEAP_OBJECT
    explicit Sink(PVAuthorEngine* e) : e_(e) {}
    virtual ~Sink() = default;
    void NodeData(PvmfMediaInputNode* node, const u8* data, u32 length, u32 stamp) override {
        if (!e_->recording_ || e_->limited_ || !e_->mux_) return;
        if (node == e_->audio_node_ && e_->audio_track_)
            e_->ConsumeAudio(data, length);
        else if (node == e_->video_node_ && e_->video_track_)
            e_->ConsumeVideo(data, length, stamp);
    }
    void NodeCommandDone(PvmfMediaInputNode*, u32, s32 status) override {
        if (!e_->node_reports_wanted_) return;
        if (status != MIO_SUCCESS) e_->node_status_ = AUTHOR_FAILURE;
        if (--e_->node_reports_wanted_ != 0 || !e_->command_pending_) return;
        e_->NodesStopped();
        e_->Finish(e_->node_status_);
    }

  private:
    PVAuthorEngine* e_;
};

PVAuthorEngine::PVAuthorEngine(AuthorObserver* observer)
    : KitActive(0, "PVAuthorEngine"), observer_(observer) {}

PVAuthorEngine* PVAuthorEngine::Create(AuthorObserver* observer) {
    PVAuthorEngine* e = new PVAuthorEngine(observer);
    if (!e) return nullptr;
    e->faces_ = new Faces(e);
    e->sink_ = new Sink(e);
    if (!e->faces_ || !e->sink_ || !e->AddToScheduler()) {
        delete e;
        return nullptr;
    }
    return e;
}

void PVAuthorEngine::Delete(PVAuthorEngine* engine) {
    delete engine;
}

PVAuthorEngine::~PVAuthorEngine() {
    CloseOutput(true);
    delete faces_;
    delete sink_;
    if (output_name_) efree(output_name_);
    for (char*& s : strings_)
        if (s) efree(s);
    if (picture_) efree(picture_);
}

s32 PVAuthorEngine::Queue(s32 kind, PvmfMediaInputNode* node) {
    if (command_pending_) kit_leave(KIT_LEAVE_BUSY);
    command_ = {kind, ++next_id_, node};
    command_pending_ = true;
    node_reports_wanted_ = 0;
    node_status_ = AUTHOR_SUCCESS;
    after_nodes_ = AFTER_NOTHING;
    if (!IsBusy()) {
        SetBusy();
        Complete(0);
    }
    return command_.id;
}

void PVAuthorEngine::Finish(s32 status, void* data) {
    command_pending_ = false;
    node_reports_wanted_ = 0;
    AuthorResponse r{command_.id, status, data};
    if (observer_) observer_->CommandCompleted(r);
}

bool PVAuthorEngine::NodesCommand(u32 command) {
    PvmfMediaInputNode* nodes[2] = {video_track_ ? video_node_ : nullptr,
                                    audio_track_ ? audio_node_ : nullptr};
    u32 wanted = 0;
    for (PvmfMediaInputNode* n : nodes)
        if (n) wanted++;
    node_reports_wanted_ = wanted;
    for (PvmfMediaInputNode* n : nodes) {
        if (n && !n->Command(command)) {
            node_status_ = AUTHOR_FAILURE;
            if (node_reports_wanted_) node_reports_wanted_--;
        }
    }
    return wanted != 0;
}

s32 PVAuthorEngine::Open() {
    return Queue(CMD_OPEN);
}
s32 PVAuthorEngine::Close() {
    return Queue(CMD_CLOSE);
}
s32 PVAuthorEngine::AddDataSource(PvmfMediaInputNode* node) {
    if (!node) kit_leave(KIT_LEAVE_ARGUMENT);
    return Queue(CMD_ADD_SOURCE, node);
}
s32 PVAuthorEngine::RemoveDataSource(PvmfMediaInputNode* node) {
    return Queue(CMD_REMOVE_SOURCE, node);
}

s32 PVAuthorEngine::SelectComposer(const char* mime, AuthorClipConfig** config) {
    bool three_gp = mime && strcmp(mime, AUTHOR_COMPOSER_3GP) == 0;
    if (!three_gp && !(mime && strcmp(mime, AUTHOR_COMPOSER_AMR) == 0))
        kit_leave(KIT_LEAVE_ARGUMENT);
    s32 id = Queue(CMD_COMPOSER);
    three_gp_ = three_gp;
    if (config) *config = &faces_->clip;
    return id;
}

s32 PVAuthorEngine::QueryInterface(const MioUuid& uuid, AuthorSizeConfig** config) {
    if (!(uuid == AUTHOR_SIZE_CONFIG_UUID)) kit_leave(KIT_LEAVE_ARGUMENT);
    s32 id = Queue(CMD_QUERY);
    if (config) *config = &faces_->size;
    return id;
}

s32 PVAuthorEngine::AddMediaTrack(PvmfMediaInputNode* node, const char* mime, void* composer,
                                  void** config) {
    bool video = mime && strcmp(mime, AUTHOR_ENCODER_H263) == 0;
    bool audio = mime && strcmp(mime, AUTHOR_ENCODER_AMR_NB) == 0;
    bool known = node && (node == sources_[0] || node == sources_[1]);
    if ((!video && !audio) || !known || composer != this || (video && !three_gp_) ||
        (video && audio_node_ == node) || (audio && video_node_ == node))
        kit_leave(KIT_LEAVE_ARGUMENT);
    s32 id = Queue(CMD_TRACK, node);
    (video ? video_node_ : audio_node_) = node;
    if (config)
        *config = video
                      ? static_cast<void*>(static_cast<AuthorVideoEncoderConfig*>(&faces_->video))
                      : static_cast<void*>(static_cast<AuthorAudioEncoderConfig*>(&faces_->audio));
    return id;
}

s32 PVAuthorEngine::Init() {
    return Queue(CMD_INIT);
}
s32 PVAuthorEngine::Start() {
    return Queue(CMD_START);
}
s32 PVAuthorEngine::Pause() {
    return Queue(CMD_PAUSE);
}
s32 PVAuthorEngine::Resume() {
    return Queue(CMD_RESUME);
}
s32 PVAuthorEngine::Stop() {
    return Queue(CMD_STOP);
}
s32 PVAuthorEngine::Reset() {
    return Queue(CMD_RESET);
}

s32 PVAuthorEngine::OpenOutput() {
    if (!output_name_) return AUTHOR_FAILURE;
    VeltraFile* f = media_file_open(output_name_, s32(output_length_), "w");
    u32 w = u32(reinterpret_cast<uptr>(f));
    if (!f || (w >= 0x80000000u && w < 0x81000000u)) return AUTHOR_FAILURE;
    file_ = f;
    mux_ = new FileMux;
    if (!mux_ || mux_->open(file_, three_gp_ ? MuxKind::ThreeGp : MuxKind::Amr, video_track_,
                            audio_track_) != 0)
        return AUTHOR_FAILURE;
    for (u32 i = 0; i < MUX_STRINGS; i++)
        if (strings_[i] && three_gp_) mux_->set_string(MuxString(i), strings_[i]);
    if (audio_track_) {
        amr_ = new AmrEncoder;
        if (!amr_ || !amr_->open(audio_mode_)) return AUTHOR_FAILURE;
    }
    if (video_track_) {
        h263_ = new H263Encoder;
        void* p = emalloc(H263_PICTURE_BYTES);
        if (is_error_ptr(p) || !h263_ || !h263_->open(video_bps_, video_fps_, video_intra_))
            return AUTHOR_FAILURE;
        picture_ = static_cast<u8*>(p);
    }
    audio_frames_ = video_pictures_ = 0;
    last_picture_ = -1;
    video_offset_ms_ = 0;
    resumed_ = false;
    limited_ = false;
    return AUTHOR_SUCCESS;
}

// Coded pictures and frames go to the container unless they would take the file past its
// size limit: the first that would is kept out and ends the recording.
struct PVAuthorEngine::OutputSink {
    PVAuthorEngine* engine;

    static bool picture(void* context, const u8* data, u32 length, s64 n, bool key) {
        PVAuthorEngine* e = static_cast<OutputSink*>(context)->engine;
        if (e->WouldPassLimit(length)) {
            e->limit_hit_ = true;
            return false;
        }
        u32 each = 1000 / e->video_fps_;
        return e->mux_->write_video(data, length, n * each, each, key) == 0;
    }

    static bool frame(void* context, const u8* data, u32 length) {
        PVAuthorEngine* e = static_cast<OutputSink*>(context)->engine;
        if (e->WouldPassLimit(length)) {
            e->limit_hit_ = true;
            return false;
        }
        bool ok =
            e->mux_->write_audio(data, length, s64(e->audio_frames_) * AMR_FRAME_SAMPLES) == 0;
        e->audio_frames_++;
        return ok;
    }
};

// Ends the recording's file: with complete, the encoders' last output and the container's
// trailer are written first, so that players open it.
void PVAuthorEngine::CloseOutput(bool complete) {
    if (mux_ && complete && !mux_->failed()) {
        if (h263_) {
            OutputSink s{this};
            h263_->flush(OutputSink::picture, &s);
        }
        mux_->finish();
    }
    delete mux_;
    mux_ = nullptr;
    delete amr_;
    amr_ = nullptr;
    delete h263_;
    h263_ = nullptr;
    if (picture_) efree(picture_);
    picture_ = nullptr;
    if (file_) media_file_close(file_);
    file_ = nullptr;
    recording_ = false;
}

bool PVAuthorEngine::WouldPassLimit(u32 more) const {
    if (!max_size_enabled_ || !mux_) return false;
    u64 samples = audio_frames_ + video_pictures_ + 1;
    u64 total = u64(mux_->bytes()) + more;
    if (three_gp_) total += kTrailerReserve + samples * kPerSampleReserve;
    return total > max_size_;
}

void PVAuthorEngine::LimitReached() {
    limited_ = true;
    recording_ = false;
    CloseOutput(true);
    if (observer_) observer_->HandleInformationalEvent(AUTHOR_INFO_MAX_SIZE_REACHED);
}

void PVAuthorEngine::Fail(s32 code) {
    CloseOutput(false);
    state_ = AUTHOR_ERROR;
    if (observer_) observer_->HandleErrorEvent(code);
}

void PVAuthorEngine::ConsumeAudio(const u8* data, u32 length) {
    OutputSink s{this};
    limit_hit_ = false;
    bool ok = amr_->encode(reinterpret_cast<const s16*>(data), length / 2, OutputSink::frame, &s);
    if (limit_hit_)
        LimitReached();
    else if (!ok)
        Fail(mux_->failed() ? AUTHOR_ERROR_WRITE : AUTHOR_ERROR_ENCODE);
}

void PVAuthorEngine::ConsumeVideo(const u8* data, u32 length, u32 stamp_ms) {
    if (length < H263_PICTURE_BYTES || !data) return; // not a whole picture: dropped
    // The picture's place on the clip's time line at the set rate; pictures that come faster
    // than the rate are dropped.
    if (resumed_) {
        resumed_ = false;
        if (last_picture_ >= 0 && stamp_ms > last_stamp_ms_)
            video_offset_ms_ += stamp_ms - last_stamp_ms_ - 1000 / video_fps_;
    } else if (last_picture_ < 0) {
        video_offset_ms_ = stamp_ms; // the first picture is at 0
    }
    s64 n = (s64(stamp_ms) - video_offset_ms_) * video_fps_ / 1000;
    if (n <= last_picture_) return;
    last_stamp_ms_ = stamp_ms;
    memcpy(picture_, data, H263_PICTURE_BYTES);
    OutputSink s{this};
    limit_hit_ = false;
    bool ok = h263_->encode(picture_, n, OutputSink::picture, &s);
    if (limit_hit_) {
        LimitReached();
        return;
    }
    if (!ok) {
        Fail(mux_->failed() ? AUTHOR_ERROR_WRITE : AUTHOR_ERROR_ENCODE);
        return;
    }
    last_picture_ = n;
    video_pictures_++;
}

// A pause or stop once the nodes have stopped: what they handed on while stopping is in.
void PVAuthorEngine::NodesStopped() {
    AfterNodes after = after_nodes_;
    after_nodes_ = AFTER_NOTHING;
    if (after == AFTER_NOTHING) return;
    recording_ = false;
    if (after == AFTER_PAUSE) return;
    CloseOutput(true);
    if (after == AFTER_RESET) {
        composer_ = audio_track_ = video_track_ = false;
        max_size_enabled_ = false;
    }
    state_ = state_ == AUTHOR_IDLE ? AUTHOR_IDLE : AUTHOR_OPENED;
}

void PVAuthorEngine::Run() {
    if (!command_pending_) return;
    s32 ok = AUTHOR_SUCCESS;
    switch (command_.kind) {
    case CMD_OPEN:
        if (state_ != AUTHOR_IDLE)
            ok = AUTHOR_BAD_STATE;
        else
            state_ = AUTHOR_OPENED;
        break;
    case CMD_CLOSE:
        CloseOutput(false);
        state_ = AUTHOR_IDLE;
        break;
    case CMD_ADD_SOURCE:
        if (state_ != AUTHOR_OPENED || (sources_[0] && sources_[1]) ||
            !command_.node->Connect(sink_)) {
            ok = AUTHOR_FAILURE;
            break;
        }
        sources_[sources_[0] ? 1 : 0] = command_.node;
        break;
    case CMD_REMOVE_SOURCE:
        if (!command_.node || (command_.node != sources_[0] && command_.node != sources_[1])) {
            ok = AUTHOR_FAILURE;
            break;
        }
        if (command_.node == audio_node_) audio_node_ = nullptr, audio_track_ = false;
        if (command_.node == video_node_) video_node_ = nullptr, video_track_ = false;
        if (sources_[0] == command_.node) sources_[0] = sources_[1];
        sources_[1] = nullptr;
        break;
    case CMD_COMPOSER:
        if (state_ != AUTHOR_OPENED) ok = AUTHOR_BAD_STATE;
        composer_ = ok == AUTHOR_SUCCESS;
        Finish(ok, composer_ ? this : nullptr);
        return;
    case CMD_QUERY:
        if (!composer_) ok = AUTHOR_FAILURE;
        break;
    case CMD_TRACK:
        if (!composer_)
            ok = AUTHOR_FAILURE;
        else if (command_.node == video_node_)
            video_track_ = true;
        else
            audio_track_ = true;
        break;
    case CMD_INIT:
        if (state_ != AUTHOR_OPENED || !composer_ || (!audio_track_ && !video_track_) ||
            OpenOutput() != AUTHOR_SUCCESS) {
            CloseOutput(false);
            ok = AUTHOR_FAILURE;
            break;
        }
        state_ = AUTHOR_INITIALIZED;
        if (NodesCommand(MIO_CMD_INIT)) return; // finished by the nodes' reports
        break;
    case CMD_START:
        if (state_ != AUTHOR_INITIALIZED || mux_->begin() != 0) {
            ok = AUTHOR_FAILURE;
            break;
        }
        state_ = AUTHOR_RECORDING;
        recording_ = true;
        if (NodesCommand(MIO_CMD_START)) return;
        break;
    case CMD_PAUSE:
        if (state_ != AUTHOR_RECORDING) {
            ok = AUTHOR_BAD_STATE;
            break;
        }
        state_ = AUTHOR_PAUSED;
        after_nodes_ = AFTER_PAUSE;
        if (!limited_ && NodesCommand(MIO_CMD_PAUSE)) return;
        NodesStopped();
        break;
    case CMD_RESUME:
        if (state_ != AUTHOR_PAUSED) {
            ok = AUTHOR_BAD_STATE;
            break;
        }
        state_ = AUTHOR_RECORDING;
        recording_ = !limited_;
        resumed_ = true; // the pause leaves no gap in the pictures' time line
        if (!limited_ && NodesCommand(MIO_CMD_START)) return;
        break;
    case CMD_STOP:
    case CMD_RESET: {
        bool was_running = state_ >= AUTHOR_INITIALIZED && state_ <= AUTHOR_PAUSED;
        after_nodes_ = command_.kind == CMD_RESET ? AFTER_RESET : AFTER_STOP;
        if (was_running && NodesCommand(MIO_CMD_STOP)) return;
        NodesStopped();
        break;
    }
    default:
        ok = AUTHOR_FAILURE;
    }
    Finish(ok);
}
