// The kit's player engine: commands queued and served one per run of the engine's active object,
// playback paced by the buffers the output components give back and by the clock.
#include "kits/mediakit/player/player_engine.h"

#include <cstring>
#include <initializer_list>

#include "kits/mediakit/kit_leave.h"
#include "ruda/arm/cpu.h"
#include "kits/mediakit/player/engine_source.h"

bool operator==(const KitUuid& a, const KitUuid& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

PVPlayerDataSourceURL::PVPlayerDataSourceURL(u32 kind, const u16* text) : format(kind), length(0) {
    while (text && text[length] && length + 1 < PVP_URL_MAX) {
        url[length] = text[length];
        length++;
    }
    url[length] = 0;
}

namespace {

enum Op : u8 {
    OP_ADD_SOURCE,
    OP_INIT,
    OP_KEYS,
    OP_VALUES,
    OP_ADD_SINK,
    OP_PREPARE,
    OP_START,
    OP_PAUSE,
    OP_RESUME,
    OP_STOP,
    OP_REMOVE_SINK,
    OP_RESET,
    OP_REMOVE_SOURCE,
    OP_SET_RANGE,
    OP_GET_RANGE,
    OP_QUERY,
};

struct Command {
    Op op;
    u32 id;
    const void* context;
    void* a;
    void* b;
    u32* available;
    PVPPlaybackPosition begin, end;
    KitUuid uuid;
};

constexpr u32 kCommands = 8;
constexpr u32 kAudioBuffers = 24; // the node queues what the component's 12 writes do not hold
constexpr u32 kAudioBytes = 4096;
constexpr u32 kVideoBuffers = 24; // one on screen, the rest decoded ahead of their time
constexpr u32 kPositionEveryMs = 1000;
constexpr u32 kMostSteps = 32;
const u8 kEndMarker = 0;

} // namespace

// The information message of the engine's extension events.
class EngineInfoMessage final : public PVMFInfoMessage {
  public:
    s32 QueryInterface(const KitUuid& uuid, void** out) override {
        if (!(uuid == PVMF_INFO_MESSAGE_UUID)) return 0;
        *out = static_cast<PVMFInfoMessage*>(this);
        return 1;
    }
    void GetCodeUUID(s32* code, KitUuid* uuid) override {
        *code = s32(code_);
        *uuid = PVP_EVENT_TYPES_UUID;
    }
    u32 code_ = 0;
};

class PVPlayerEngineImpl final : public PVPlayerEngine, public KitTimerActive, public KitFrameTime {
  public:
    KIT_HEAP_OBJECT
    PVPlayerEngineImpl(PVCommandStatusObserver* c, PVErrorEventObserver* e,
                       PVInformationalEventObserver* i)
        : KitTimerActive(0, "PVPlayerEngine"), commands_(c), errors_(e), information_(i) {}
    ~PVPlayerEngineImpl() override {
        CloseSource();
        FreeVideo();
    }

    u32 AddDataSource(PVPlayerDataSourceURL* s, const void* ctx) override {
        Command c{};
        c.a = s;
        return Queue(OP_ADD_SOURCE, c, ctx);
    }
    u32 Init(const void* ctx) override { return Queue(OP_INIT, Command{}, ctx); }
    u32 GetMetadataKeys(PVPMetadataKeys* keys, u32, u32, const char*, const void* ctx) override {
        Command c{};
        c.a = keys;
        return Queue(OP_KEYS, c, ctx);
    }
    u32 GetMetadataValues(PVPMetadataKeys* keys, u32, u32, u32* available,
                          PVPMetadataValues* values, const void* ctx) override {
        Command c{};
        c.a = keys;
        c.b = values;
        c.available = available;
        return Queue(OP_VALUES, c, ctx);
    }
    u32 AddDataSink(PVPlayerDataSinkPVMFNode* sink, const void* ctx) override {
        Command c{};
        c.a = sink;
        return Queue(OP_ADD_SINK, c, ctx);
    }
    u32 Prepare(const void* ctx) override { return Queue(OP_PREPARE, Command{}, ctx); }
    u32 Start(const void* ctx) override { return Queue(OP_START, Command{}, ctx); }
    u32 Pause(const void* ctx) override { return Queue(OP_PAUSE, Command{}, ctx); }
    u32 Resume(const void* ctx) override { return Queue(OP_RESUME, Command{}, ctx); }
    u32 Stop(const void* ctx) override { return Queue(OP_STOP, Command{}, ctx); }
    u32 RemoveDataSink(PVPlayerDataSinkPVMFNode* sink, const void* ctx) override {
        Command c{};
        c.a = sink;
        return Queue(OP_REMOVE_SINK, c, ctx);
    }
    u32 Reset(const void* ctx) override { return Queue(OP_RESET, Command{}, ctx); }
    u32 RemoveDataSource(PVPlayerDataSourceURL* s, const void* ctx) override {
        Command c{};
        c.a = s;
        return Queue(OP_REMOVE_SOURCE, c, ctx);
    }
    u32 SetPlaybackRange(PVPPlaybackPosition begin, PVPPlaybackPosition end, bool,
                         const void* ctx) override {
        Command c{};
        c.begin = begin;
        c.end = end;
        return Queue(OP_SET_RANGE, c, ctx);
    }
    u32 GetPlaybackRange(PVPPlaybackPosition* begin, PVPPlaybackPosition* end, bool,
                         const void* ctx) override {
        Command c{};
        c.a = begin;
        c.b = end;
        return Queue(OP_GET_RANGE, c, ctx);
    }
    u32 QueryInterface(const KitUuid& uuid, void** out, const void* ctx) override {
        Command c{};
        c.uuid = uuid;
        c.a = out;
        return Queue(OP_QUERY, c, ctx);
    }
    s32 GetCurrentPositionSync(PVPPlaybackPosition* p) override {
        if (!source_) return PVMF_ERR_INVALID_STATE;
        u32 ms = Position();
        if (p->units == PVP_UNITS_FRAME) {
            if (!probe_.frame_rate) return PVMF_ERR_NOT_SUPPORTED;
            p->value = s32(u64(ms) * probe_.frame_rate / 1000);
        } else {
            p->value = s32(ms);
        }
        return PVMF_SUCCESS;
    }
    s32 GetPVPlayerStateSync(u32* state) override {
        *state = state_;
        return PVMF_SUCCESS;
    }

    // The frame/time interface (the clip's video at its frame rate).
    void AddRef() override { refs_++; }
    void RemoveRef() override {
        if (refs_) refs_--;
    }
    bool QueryInterface(const KitUuid&, void**) override { return false; }
    void GetTrackList(KitTrackList* list) override {
        list->count = 0;
        if (!probe_.has_video || !list->capacity) return;
        KitTrackInfo& t = list->tracks[0];
        memset(&t, 0, sizeof t);
        strncpy(t.mime_type, video_mime_, sizeof t.mime_type - 1);
        t.track_id = 1;
        list->count = 1;
    }
    s32 FrameToTime(const KitTrackInfo&, u32 frame, u32* ms) override {
        if (!probe_.frame_rate) return 0;
        *ms = u32(u64(frame) * 1000 / probe_.frame_rate);
        return 1;
    }
    s32 TimeToFrame(const KitTrackInfo&, u32 ms, u32* frame) override {
        if (!probe_.frame_rate) return 0;
        *frame = u32(u64(ms) * probe_.frame_rate / 1000);
        return 1;
    }

    void Run() override;

    // Buffers the components gave back.
    static void AudioDone(void* owner, const u8* data) {
        auto* e = static_cast<PVPlayerEngineImpl*>(owner);
        for (u32 i = 0; i < kAudioBuffers; i++)
            if (e->audio_[i] == data) e->audio_busy_ &= ~(1u << i);
    }
    static void VideoDone(void* owner, const u8* data) {
        auto* e = static_cast<PVPlayerEngineImpl*>(owner);
        for (u32 i = 0; i < kVideoBuffers; i++)
            if (e->video_[i] == data) e->video_busy_ &= ~(1u << i);
    }
    static void Pcm(void* owner, const s16* samples, u32 count, u32 channels, u32 ms);
    static void Picture(void* owner, const u8* const planes[3], const s32 pitches[3], u32 w, u32 h,
                        u32 ms);

  private:
    u32 Queue(Op op, Command c, const void* ctx) {
        if (queued_ == kCommands) kit_leave(KIT_LEAVE_BUSY);
        c.op = op;
        c.id = ++last_id_;
        c.context = ctx;
        queue_[(head_ + queued_) % kCommands] = c;
        queued_++;
        RunIfNotReady(0);
        return c.id;
    }
    s32 Serve(Command& c);
    void Answer(const Command& c, s32 status) {
        PVCmdResponse r{c.id, c.context, status};
        commands_->CommandCompleted(r);
    }
    void Inform(s32 type, u32 code) {
        message_.code_ = code;
        PVAsyncInformationalEvent e{type, type == PVMF_INFO_EXTENSION ? &message_ : nullptr};
        information_->HandleInformationalEvent(e);
    }
    void CloseSource() {
        engine_source_close(source_);
        source_ = nullptr;
    }
    void FreeVideo() {
        for (u8*& v : video_) {
            kit_delete_block(v);
            v = nullptr;
        }
    }
    // The playback clock: the audio output's (which the component moves to what it has played)
    // when the clip is heard, else the wall clock.
    u64 ClockMs() const {
        return audio_sink_ ? kit_clock_now(audio_sink_->node->Clock()) : oscl_time_now_ms();
    }
    // The media time the clock has reached, beyond the clip's end when unclamped. The clock
    // runs between the audio output's corrections, which may set it back a little; a step back
    // of half a second or more is the output's count starting again with a new stream.
    u64 Elapsed() const {
        if (playing_) {
            u64 now = ClockMs();
            if (now >= started_at_)
                played_ms_ += now - started_at_;
            else if (started_at_ - now < 500)
                played_ms_ -= started_at_ - now < played_ms_ ? started_at_ - now : played_ms_;
            started_at_ = now;
        }
        return position_ms_ + played_ms_;
    }
    u32 Position() const {
        u64 p = Elapsed();
        if (probe_.duration_ms && p > probe_.duration_ms) p = probe_.duration_ms;
        return u32(p);
    }
    void Freeze() {
        position_ms_ = Position();
        played_ms_ = 0;
        playing_ = false;
    }
    bool Seek(u32 ms) {
        if (!source_) return false;
        if (!engine_source_seek(source_, ms)) return false;
        position_ms_ = ms;
        decoded_end_ms_ = 0;
        played_ms_ = 0;
        started_at_ = ClockMs();
        ended_ = false;
        fill_ = 0;
        queue_count_ = 0;
        video_queued_ = 0;
        end_reached_sent_ = false;
        return true;
    }
    s32 Configure();
    void Play();
    // Writes the decoded pictures whose time has come (a time past the clip's end never
    // comes: such a picture is shown at once).
    void Present(u32 now) {
        while (queue_count_ &&
               (queue_ms_[0] <= now || (probe_.duration_ms && queue_ms_[0] > probe_.duration_ms))) {
            u32 slot = queue_slot_[0];
            video_queued_ &= ~(1u << slot);
            video_busy_ |= 1u << slot;
            if (!video_sink_->node->Write(video_[slot], frame_bytes_, queue_ms_[0]))
                video_busy_ &= ~(1u << slot);
            queue_count_--;
            memmove(queue_slot_, queue_slot_ + 1, queue_count_ * sizeof queue_slot_[0]);
            memmove(queue_ms_, queue_ms_ + 1, queue_count_ * sizeof queue_ms_[0]);
        }
    }
    void FlushPcm();

    PVCommandStatusObserver* commands_;
    PVErrorEventObserver* errors_;
    PVInformationalEventObserver* information_;
    Command queue_[kCommands];
    u32 head_ = 0, queued_ = 0, last_id_ = 0;
    u32 state_ = PVP_STATE_IDLE;
    PVPlayerDataSourceURL* data_source_ = nullptr;
    PVPlayerDataSinkPVMFNode* audio_sink_ = nullptr;
    PVPlayerDataSinkPVMFNode* video_sink_ = nullptr;
    EngineSource* source_ = nullptr;
    ProbeResult probe_;
    const char* video_mime_ = "MP4V-ES";
    u32 refs_ = 0;
    EngineInfoMessage message_;
    // Playback.
    bool playing_ = false, ended_ = false, end_reached_sent_ = false, end_written_ = false;
    u32 position_ms_ = 0;
    u32 decoded_end_ms_ = 0; // media time at the end of the last sound or picture decoded
    mutable u64 started_at_ = 0, played_ms_ = 0; // the clock's last reading, media time since
    u64 last_position_report_ = 0, last_clock_ = 0, stalled_since_ = 0; // last_clock_: buffers out
    s32 end_ms_ = -1;
    u8 audio_[kAudioBuffers][kAudioBytes];
    u32 audio_busy_ = 0;
    u32 fill_ = 0; // bytes in the audio buffer being filled
    u32 pcm_channels_ = 1;
    u8* video_[kVideoBuffers] = {};
    u32 video_busy_ = 0;
    u32 video_queued_ = 0; // decoded pictures waiting for their time, oldest first:
    u32 queue_slot_[kVideoBuffers] = {}, queue_ms_[kVideoBuffers] = {};
    u32 queue_count_ = 0, frame_bytes_ = 0;
    u32 fill_slot_ = 0;
};

void PVPlayerEngineImpl::Pcm(void* owner, const s16* samples, u32 count, u32 channels, u32 ms) {
    auto* e = static_cast<PVPlayerEngineImpl*>(owner);
    if (!e->audio_sink_) return;
    if (e->probe_.sample_rate) {
        u32 end = ms + u32(u64(count) * 1000 / e->probe_.sample_rate);
        if (end > e->decoded_end_ms_) e->decoded_end_ms_ = end;
    }
    e->pcm_channels_ = channels;
    const u8* bytes = reinterpret_cast<const u8*>(samples);
    u32 total = count * channels * 2;
    while (total) {
        if (e->fill_ == 0) { // a free buffer to fill
            u32 i = 0;
            while (i < kAudioBuffers && (e->audio_busy_ & (1u << i)))
                i++;
            if (i == kAudioBuffers) return; // cannot happen: the engine steps only with room
            e->fill_slot_ = i;
        }
        u32 n = kAudioBytes - e->fill_ < total ? kAudioBytes - e->fill_ : total;
        memcpy(e->audio_[e->fill_slot_] + e->fill_, bytes, n);
        e->fill_ += n;
        bytes += n;
        total -= n;
        if (e->fill_ == kAudioBytes) e->FlushPcm();
    }
}

void PVPlayerEngineImpl::FlushPcm() {
    if (!fill_ || !audio_sink_) return;
    audio_busy_ |= 1u << fill_slot_;
    if (!audio_sink_->node->Write(audio_[fill_slot_], fill_, 0)) audio_busy_ &= ~(1u << fill_slot_);
    fill_ = 0;
}

void PVPlayerEngineImpl::Picture(void* owner, const u8* const planes[3], const s32 pitches[3],
                                 u32 w, u32 h, u32 ms) {
    auto* e = static_cast<PVPlayerEngineImpl*>(owner);
    if (!e->video_sink_ || w != e->probe_.width || h != e->probe_.height) return;
    if (!e->audio_sink_ && ms > e->decoded_end_ms_) e->decoded_end_ms_ = ms;
    u32 slot = 0;
    while (slot < kVideoBuffers && ((e->video_busy_ | e->video_queued_) & (1u << slot)))
        slot++;
    if (slot == kVideoBuffers || !e->video_[slot]) return; // no room: the picture is dropped
    u8* out = e->video_[slot];
    for (u32 p = 0; p < 3; p++) {
        u32 pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        for (u32 y = 0; y < ph; y++, out += pw)
            memcpy(out, planes[p] + s64(y) * pitches[p], pw);
    }
    e->video_queued_ |= 1u << slot;
    e->queue_slot_[e->queue_count_] = slot;
    e->queue_ms_[e->queue_count_] = ms;
    e->queue_count_++;
}

s32 PVPlayerEngineImpl::Configure() {
    if (audio_sink_ && probe_.has_audio) {
        // The audio outputs play 2000 to 96000 Hz and keep their rate for any other; a clip
        // beyond them would play at a wrong speed, so it is refused.
        if (probe_.sample_rate < 2000 || probe_.sample_rate > 96000) return PVMF_ERR_NOT_SUPPORTED;
        static const char rate_key[] = "x-pvmf/audio/render/sampling_rate;valtype=uint32_value";
        static const char channels_key[] = "x-pvmf/audio/render/channels;valtype=uint32_value";
        static const char format_key[] = "x-pvmf/audio/render/media_format;valtype=pChar_value";
        PvmiKvp keys[3] = {};
        keys[0].key = ptr_word(rate_key);
        keys[0].value[0] = probe_.sample_rate;
        keys[1].key = ptr_word(channels_key);
        keys[1].value[0] = probe_.channels > 2 ? 2 : probe_.channels;
        keys[2].key = ptr_word(format_key);
        keys[2].value[0] = ptr_word("X-PCM16");
        if (audio_sink_->node->Configure(keys, 3) != MIO_SUCCESS) return PVMF_FAILURE;
    }
    if (video_sink_ && probe_.has_video) {
        static const char* const names[] = {
            "x-pvmf/video/render/width;valtype=uint32_value",
            "x-pvmf/video/render/height;valtype=uint32_value",
            "x-pvmf/video/render/display_width;valtype=uint32_value",
            "x-pvmf/video/render/display_height;valtype=uint32_value"};
        u32 values[] = {probe_.width, probe_.height, probe_.width, probe_.height};
        PvmiKvp kvp[4] = {};
        for (u32 i = 0; i < 4; i++) {
            kvp[i].key = ptr_word(names[i]);
            kvp[i].value[0] = values[i];
        }
        if (video_sink_->node->Configure(kvp, 4) != MIO_SUCCESS) return PVMF_FAILURE;
        frame_bytes_ = probe_.width * probe_.height * 3 / 2;
        FreeVideo();
        for (u8*& v : video_)
            if (!(v = static_cast<u8*>(kit_new_block(frame_bytes_)))) return PVMF_ERR_RESOURCE;
    }
    return PVMF_SUCCESS;
}

s32 PVPlayerEngineImpl::Serve(Command& c) {
    switch (c.op) {
    case OP_ADD_SOURCE:
        if (state_ != PVP_STATE_IDLE || data_source_) return PVMF_ERR_INVALID_STATE;
        data_source_ = static_cast<PVPlayerDataSourceURL*>(c.a);
        return PVMF_SUCCESS;
    case OP_INIT: {
        if (!data_source_ || state_ != PVP_STATE_IDLE) return PVMF_ERR_INVALID_STATE;
        s32 outcome = 0;
        source_ = data_source_->format == PVMF_FORMAT_RTSP_URL
                      ? engine_source_open_stream(data_source_->url, &probe_, &outcome)
                      : engine_source_open(data_source_->url, &probe_, &outcome);
        if (!source_) return outcome == PROBE_NO_MEMORY ? PVMF_ERR_RESOURCE : PVMF_FAILURE;
        for (u32 i = 0; i < probe_.value_count; i++)
            if (!strncmp(probe_.values[i].key, "track-info/video/format", 23))
                video_mime_ =
                    strcmp(probe_.values[i].narrow, "H263-2000") ? "MP4V-ES" : "H263-2000";
        state_ = PVP_STATE_INITIALIZED;
        return PVMF_SUCCESS;
    }
    case OP_KEYS: {
        if (!source_) return PVMF_ERR_INVALID_STATE;
        auto* keys = static_cast<PVPMetadataKeys*>(c.a);
        keys->count = 0;
        for (u32 i = 0; i < probe_.value_count && i < PVP_MAX_KEYS; i++)
            keys->keys[keys->count++] = probe_.values[i].key;
        return PVMF_SUCCESS;
    }
    case OP_VALUES: {
        if (!source_) return PVMF_ERR_INVALID_STATE;
        auto* keys = static_cast<PVPMetadataKeys*>(c.a);
        auto* values = static_cast<PVPMetadataValues*>(c.b);
        values->count = 0;
        for (u32 k = 0; k < keys->count; k++) {
            for (u32 i = 0; i < probe_.value_count; i++) {
                const ProbeValue& v = probe_.values[i];
                if (strcmp(v.key, keys->keys[k])) continue;
                PVPMetadataValue& out = values->values[values->count++];
                out.key = v.key;
                out.number = v.number;
                out.text = !v.has_text ? nullptr
                           : v.wide    ? static_cast<const void*>(v.units)
                                       : static_cast<const void*>(v.narrow);
                break;
            }
        }
        if (c.available) *c.available = values->count;
        return PVMF_SUCCESS;
    }
    case OP_ADD_SINK: {
        auto* sink = static_cast<PVPlayerDataSinkPVMFNode*>(c.a);
        if (state_ != PVP_STATE_INITIALIZED) return PVMF_ERR_INVALID_STATE;
        PVPlayerDataSinkPVMFNode*& slot =
            sink->format == PVMF_FORMAT_YUV420 ? video_sink_ : audio_sink_;
        if (slot) return PVMF_ERR_INVALID_STATE;
        if (sink->node->Open() != MIO_SUCCESS) return PVMF_FAILURE;
        sink->node->SetBufferDone(sink->format == PVMF_FORMAT_YUV420 ? VideoDone : AudioDone, this);
        slot = sink;
        return PVMF_SUCCESS;
    }
    case OP_PREPARE: {
        if (state_ != PVP_STATE_INITIALIZED) return PVMF_ERR_INVALID_STATE;
        s32 r = Configure();
        if (r == PVMF_SUCCESS) state_ = PVP_STATE_PREPARED;
        return r;
    }
    case OP_START:
        if (state_ != PVP_STATE_PREPARED) return PVMF_ERR_INVALID_STATE;
        // A stream has its start in hand before the outputs and their clock run.
        if (source_ && !engine_source_start(source_)) return PVMF_FAILURE;
        [[fallthrough]];
    case OP_RESUME:
        if (c.op == OP_RESUME && state_ != PVP_STATE_PAUSED) return PVMF_ERR_INVALID_STATE;
        for (PVPlayerDataSinkPVMFNode* s : {audio_sink_, video_sink_})
            if (s && s->node->Start() != MIO_SUCCESS) return PVMF_FAILURE;
        if (audio_sink_) kit_clock_start(audio_sink_->node->Clock());
        state_ = PVP_STATE_STARTED;
        playing_ = true;
        started_at_ = ClockMs();
        stalled_since_ = 0;
        return PVMF_SUCCESS;
    case OP_PAUSE:
        if (state_ != PVP_STATE_STARTED) return PVMF_ERR_INVALID_STATE;
        Freeze();
        for (PVPlayerDataSinkPVMFNode* s : {audio_sink_, video_sink_})
            if (s) s->node->Pause();
        state_ = PVP_STATE_PAUSED;
        return PVMF_SUCCESS;
    case OP_STOP:
        if (state_ != PVP_STATE_STARTED && state_ != PVP_STATE_PAUSED &&
            state_ != PVP_STATE_PREPARED)
            return PVMF_ERR_INVALID_STATE;
        Freeze();
        for (PVPlayerDataSinkPVMFNode* s : {audio_sink_, video_sink_})
            if (s) s->node->Stop();
        Seek(0);
        state_ = PVP_STATE_INITIALIZED;
        return PVMF_SUCCESS;
    case OP_REMOVE_SINK: {
        auto* sink = static_cast<PVPlayerDataSinkPVMFNode*>(c.a);
        if (sink != audio_sink_ && sink != video_sink_) return PVMF_ERR_ARGUMENT;
        if (state_ == PVP_STATE_STARTED || state_ == PVP_STATE_PAUSED)
            return PVMF_ERR_INVALID_STATE;
        sink->node->Drain(2000);
        sink->node->Close();
        if (sink == audio_sink_) audio_sink_ = nullptr;
        if (sink == video_sink_) video_sink_ = nullptr;
        audio_busy_ = video_busy_ = 0;
        return PVMF_SUCCESS;
    }
    case OP_RESET:
        Freeze();
        CloseSource();
        state_ = PVP_STATE_IDLE;
        return PVMF_SUCCESS;
    case OP_REMOVE_SOURCE:
        if (static_cast<PVPlayerDataSourceURL*>(c.a) != data_source_) return PVMF_ERR_ARGUMENT;
        CloseSource();
        data_source_ = nullptr;
        state_ = PVP_STATE_IDLE;
        return PVMF_SUCCESS;
    case OP_SET_RANGE:
        if (!source_) return PVMF_ERR_INVALID_STATE;
        if (!c.begin.indeterminate) {
            u32 ms = u32(c.begin.value < 0 ? 0 : c.begin.value);
            if (c.begin.units == PVP_UNITS_FRAME) {
                if (!probe_.frame_rate) return PVMF_ERR_NOT_SUPPORTED;
                ms = u32(u64(ms) * 1000 / probe_.frame_rate);
            }
            if (probe_.duration_ms && ms > probe_.duration_ms) ms = probe_.duration_ms;
            bool was = playing_;
            if (!Seek(ms)) return PVMF_FAILURE;
            playing_ = was;
        }
        if (!c.end.indeterminate) {
            s32 v = c.end.value;
            if (c.end.units == PVP_UNITS_FRAME && probe_.frame_rate)
                v = s32(s64(v) * 1000 / probe_.frame_rate);
            end_ms_ = v;
            end_reached_sent_ = false;
        } else if (c.begin.indeterminate) {
            end_ms_ = -1;
        }
        return PVMF_SUCCESS;
    case OP_GET_RANGE: {
        if (!source_) return PVMF_ERR_INVALID_STATE;
        auto* b = static_cast<PVPPlaybackPosition*>(c.a);
        auto* e = static_cast<PVPPlaybackPosition*>(c.b);
        u32 end = end_ms_ >= 0 ? u32(end_ms_) : probe_.duration_ms;
        PVPPlaybackPosition pos{0, b->units, 0};
        if (GetCurrentPositionSync(&pos) != PVMF_SUCCESS) return PVMF_ERR_NOT_SUPPORTED;
        b->value = pos.value;
        e->value =
            e->units == PVP_UNITS_FRAME ? s32(u64(end) * probe_.frame_rate / 1000) : s32(end);
        return PVMF_SUCCESS;
    }
    case OP_QUERY:
        if (!(c.uuid == KIT_FRAME_TIME_UUID) || !probe_.has_video) return PVMF_ERR_NOT_SUPPORTED;
        *static_cast<void**>(c.a) = static_cast<KitFrameTime*>(this);
        return PVMF_SUCCESS;
    }
    return PVMF_ERR_NOT_SUPPORTED;
}

// One pass of playback: decode while the audio output has room, present the picture whose time
// has come, report the position, and notice the end of the clip and the end time.
void PVPlayerEngineImpl::Play() {
    u32 now = Position();
    if (end_ms_ >= 0 && now >= u32(end_ms_) && !end_reached_sent_ &&
        (!probe_.duration_ms || u32(end_ms_) < probe_.duration_ms)) {
        end_reached_sent_ = true;
        Freeze();
        position_ms_ = u32(end_ms_);
        for (PVPlayerDataSinkPVMFNode* s : {audio_sink_, video_sink_})
            if (s) s->node->Pause();
        state_ = PVP_STATE_PAUSED;
        Inform(PVMF_INFO_EXTENSION, PVP_INFO_END_TIME_REACHED);
        return;
    }
    EngineSourceSink sink{this, Pcm, Picture};
    for (u32 steps = 0; steps < kMostSteps && !ended_; steps++) {
        Present(now);
        u32 busy = 0;
        for (u32 i = 0; i < kAudioBuffers; i++)
            busy += (audio_busy_ >> i) & 1;
        if (audio_sink_ && busy + 3 > kAudioBuffers) break; // room for one decoded frame
        // Pictures far ahead wait, unless the sound is running short: a clip whose sound lies
        // further on in the file than the queue reaches loses pictures, not its sound.
        if (video_sink_ && queue_count_ + 2 > kVideoBuffers &&
            (!audio_sink_ || busy >= kAudioBuffers / 2))
            break;
        if (!audio_sink_ && !video_sink_) break;
        s32 step = engine_source_step(source_, sink);
        if (step == SOURCE_WAIT) { // a stream's next packet has not come
            // What is decoded goes to the output now, not when a buffer is full: the sound
            // in hand against the network's jitter is all of it (a 4 KB buffer holds 256 ms
            // of 8 kHz mono).
            FlushPcm();
            break;
        }
        if (step == SOURCE_END) {
            FlushPcm();
            ended_ = true;
            end_written_ = false;
        }
    }
    Present(now);
    if (ended_ && (queue_count_ == 0 || audio_sink_)) {
        u32 busy_audio = audio_sink_ ? audio_sink_->node->Outstanding() : 0;
        // Every buffer played, or none coming back for a second (a component holding its last
        // buffers).
        u64 wall = oscl_time_now_ms();
        if (busy_audio != last_clock_ || !stalled_since_) { // a buffer came back
            last_clock_ = busy_audio;
            stalled_since_ = wall;
        }
        // With the clip all decoded, every buffer back and the output's clock at the end of
        // the decoded sound mean every sound played (whatever duration the clip claims): a
        // buffer comes back once the sound path has taken it, some 200 ms before that sound
        // is heard. Without sound, every picture shown.
        bool played = audio_sink_ ? busy_audio == 0 && Elapsed() + 5 >= decoded_end_ms_
                                  : queue_count_ == 0;
        // The audio output keeps a part-filled buffer of its stream until more data comes or
        // the data ends: once no buffer has come back for a while, the end of data is written.
        if (!played && audio_sink_ && busy_audio && !end_written_ && wall - stalled_since_ >= 200) {
            audio_sink_->node->WriteEnd(&kEndMarker);
            end_written_ = true;
            stalled_since_ = wall;
        }
        if (played || wall - stalled_since_ >= 1000) {
            Present(~0u); // the pictures of the clip's last moment
            Freeze();
            // All of it has played: the media time is the end of what was decoded, wherever
            // the output's clock stands after its last corrections.
            if (decoded_end_ms_ > position_ms_)
                position_ms_ = probe_.duration_ms && decoded_end_ms_ > probe_.duration_ms
                                   ? probe_.duration_ms
                                   : decoded_end_ms_;
            if (!probe_.duration_ms) probe_.duration_ms = position_ms_;
            for (PVPlayerDataSinkPVMFNode* s : {audio_sink_, video_sink_})
                if (s) s->node->Pause();
            state_ = PVP_STATE_PAUSED;
            Inform(PVMF_INFO_EXTENSION, PVP_INFO_END_OF_CLIP);
            return;
        }
    }
    u64 wall = oscl_time_now_ms();
    if (wall - last_position_report_ >= kPositionEveryMs) {
        last_position_report_ = wall;
        Inform(PVMF_INFO_POSITION_STATUS, 0);
    }
}

void PVPlayerEngineImpl::Run() {
    if (queued_) {
        Command c = queue_[head_];
        head_ = (head_ + 1) % kCommands;
        queued_--;
        s32 status = PVMF_FAILURE;
        if (kit_trap_do([&] { status = Serve(c); })) status = PVMF_FAILURE;
        Answer(c, status);
    }
    if (playing_ && state_ == PVP_STATE_STARTED && source_) Play();
    if (queued_)
        RunIfNotReady(0);
    else if (playing_ && state_ == PVP_STATE_STARTED)
        RunIfNotReady(10);
}

PVPlayerEngine* PVPlayerEngineFactory::CreatePlayer(PVCommandStatusObserver* c,
                                                    PVErrorEventObserver* e,
                                                    PVInformationalEventObserver* i) {
    handset_av_setup();
    auto* engine = new PVPlayerEngineImpl(c, e, i);
    if (!engine) return nullptr;
    if (!engine->AddToScheduler()) {
        delete engine;
        return nullptr;
    }
    return engine;
}

bool PVPlayerEngineFactory::DeletePlayer(PVPlayerEngine* engine) {
    delete static_cast<PVPlayerEngineImpl*>(engine);
    return true;
}
