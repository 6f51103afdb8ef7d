// The player interface: requests become chains of numbered steps on a fixed pool of 14; each step
// issues at most one engine command and the next waits for its completion.
#include "ruda/pvmedia/player/player_interface.h"

#include <cstring>
#include <new>

#include "kits/mediakit/kit_leave.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "ruda/pvmedia/mio/video_output.h"
#include "ruda/pvmedia/player/veltra_player.h"

namespace {

void* clip_alloc(u32 n) {
    return kit_new_block(n);
}
const ClipAllocator kClipAllocator = {clip_alloc, kit_delete_block};

void node_buffer_done(void*, const u8*) {}

void list_init(PlayerStep* head) {
    head->next = head->prev = head;
}

void list_append(PlayerStep* head, PlayerStep* s) {
    s->prev = head->prev;
    s->next = head;
    head->prev->next = s;
    head->prev = s;
}

PlayerStep* list_take(PlayerStep* head) {
    PlayerStep* s = head->next;
    if (s == head) return nullptr;
    s->prev->next = s->next;
    s->next->prev = s->prev;
    s->next = s->prev = nullptr;
    return s;
}

// The steps each request queues (0 ends the list).
struct RequestSteps {
    u32 code;
    u32 steps[4];
};

} // namespace

void VeltraPvPlayerInterfaceRequestAO::Run() {
    owner->RunIfNotReady(0);
    SetBusy();
}

VeltraPvPlayerInterface::VeltraPvPlayerInterface()
    : KitTimerActive(0, "pvplayer_cppinterface_base") {
    clip_.timescale = CLIP_DEFAULT_TIMESCALE;
    clip_.has_audio_track = 1;
    list_init(&free_);
    list_init(&pending_);
    pool_ = static_cast<PlayerStep*>(kit_new_block(sizeof(PlayerStep) * PLAYER_STEPS));
    if (pool_)
        for (u32 i = 0; i < PLAYER_STEPS; i++)
            list_append(&free_, &pool_[i]);
}

VeltraPvPlayerInterface::~VeltraPvPlayerInterface() {
    ReleaseFrameTimeInterface();
    clip_free_strings(&clip_, kClipAllocator);
    kit_delete_block(pool_);
}

bool VeltraPvPlayerInterface::TakeSteps(u32 n, PlayerStep** out) {
    for (u32 i = 0; i < n; i++) {
        lock_acquire(&free_lock_);
        out[i] = list_take(&free_);
        lock_release(&free_lock_);
        if (!out[i]) {
            for (u32 j = 0; j < i; j++)
                GiveBack(out[j]);
            return false;
        }
    }
    return true;
}

void VeltraPvPlayerInterface::GiveBack(PlayerStep* s) {
    lock_acquire(&free_lock_);
    list_append(&free_, s);
    lock_release(&free_lock_);
}

void VeltraPvPlayerInterface::DropChain() {
    while (PlayerStep* s = chain_) {
        chain_ = s->chained;
        GiveBack(s);
    }
}

void VeltraPvPlayerInterface::PushFront(PlayerStep* first) {
    lock_acquire(&pending_lock_);
    first->next = pending_.next;
    first->prev = &pending_;
    pending_.next->prev = first;
    pending_.next = first;
    lock_release(&pending_lock_);
}

s32 VeltraPvPlayerInterface::PostRequest(u32 code, const void* argument, s32 value) {
    if (code == 1) { // on the engine thread, before any other
        PlayerStep* s;
        if (!TakeSteps(1, &s)) return 0;
        if (!kit_sched_install("PVPlayerEngine")) {
            GiveBack(s);
            return 0;
        }
        AddToScheduler();
        s->code = 1;
        s->chained = nullptr;
        lock_acquire(&pending_lock_);
        list_append(&pending_, s);
        lock_release(&pending_lock_);
        request_code_ = 1;
        RunIfNotReady(0);
        notifier_ = new VeltraPvPlayerInterfaceRequestAO();
        if (notifier_) {
            notifier_->owner = this;
            notifier_->AddToScheduler();
            notifier_->SetBusy();
        }
        if (KitScheduler* sched = kit_sched_current()) kit_sched_run(sched);
        return 0;
    }
    if (code == 18 && state_ == PI_ENGINE_ERROR && notifier_) {
        // The engine may never end its error handling (which tears it down): the shutdown is
        // served in the error state, ahead of anything queued, so that the thread still ends.
        PlayerStep* s;
        if (!TakeSteps(1, &s)) return 0;
        s->code = 18;
        s->chained = nullptr;
        PushFront(s);
        request_code_ = 18;
        shutdown_asked_ = 1;
        notifier_->CompleteFromThread(0);
        return 1;
    }
    if (state_ == PI_ENGINE_ERROR || state_ == PI_SHUT_DOWN || !notifier_) return 0;
    static const RequestSteps kTable[] = {
        {2, {19, 20}}, {3, {21, 22}}, {4, {}},        {5, {5}},   {7, {}},    {8, {33}},
        {10, {33}},    {11, {32}},    {12, {41, 39}}, {13, {13}}, {14, {14}}, {15, {}},
        {16, {30}},    {17, {17}},    {18, {18}},     {37, {38}},
    };
    const RequestSteps* r = nullptr;
    for (const RequestSteps& t : kTable)
        if (t.code == code) r = &t;
    if (!r) {
        stdio_printf("Player Request %d is unknown\n", s32(code));
        return 0;
    }
    u32 steps[4] = {};
    u32 n = 0;
    if (code == 4) {
        if (!has_audio_ && !has_video_) {
            stdio_printf("no track in clip\n");
            return 0;
        }
        if (has_audio_) steps[n++] = 23;
        if (has_video_) steps[n++] = 24;
        steps[n++] = 25;
    } else if (code == 7) {
        u32 s = 0;
        steps[n++] = engine_ && engine_->GetPVPlayerStateSync(&s) == PVMF_SUCCESS &&
                             (s == PVP_STATE_STARTED || s == PVP_STATE_PAUSED)
                         ? 35
                         : 39;
    } else if (code == 15) {
        steps[n++] = 15;
        if (has_audio_ && audio_added_) steps[n++] = 29;
        if (has_video_ && video_added_) steps[n++] = 28;
    } else if (code == 37) {
        if (!has_video_) return 0;
        steps[n++] = 38;
    } else {
        while (n < 4 && r->steps[n]) {
            steps[n] = r->steps[n];
            n++;
        }
    }
    PlayerStep* taken[4];
    if (!TakeSteps(n, taken)) return 0;
    switch (code) {
    case 2:
        url_ = static_cast<const u16*>(argument);
        kind_ = u32(value);
        if (kind_ != PVMF_FORMAT_MPEG4FF && kind_ != PVMF_FORMAT_RTSP_URL) has_video_ = 0;
        break;
    case 5:
    case 14:
        loops_left_ = value;
        break;
    case 8:
        end_ = {value, PVP_UNITS_MS, 0};
        break;
    case 10:
        end_.indeterminate = 1;
        break;
    case 11:
        begin_ = {value, PVP_UNITS_MS, 0};
        end_ = {0, PVP_UNITS_MS, 1};
        break;
    case 12:
        begin_ = {value, PVP_UNITS_FRAME, 0};
        end_ = {0, PVP_UNITS_FRAME, 1};
        break;
    }
    for (u32 i = 0; i < n; i++) {
        taken[i]->code = steps[i];
        taken[i]->chained = i + 1 < n ? taken[i + 1] : nullptr;
    }
    lock_acquire(&pending_lock_);
    list_append(&pending_, taken[0]);
    lock_release(&pending_lock_);
    request_code_ = code;
    notifier_->CompleteFromThread(0);
    return 1;
}

void VeltraPvPlayerInterface::Reply(s32 status, bool with_position, u32 a, u32 b, s64 value) {
    if (current_ == 26 || current_ == 27 || completing_ == 26 || completing_ == 27) {
        if (status != 0) veltra_player_engine_event(handle, 201, position_);
        return;
    }
    veltra_player_complete(handle, request_code_, status, with_position ? s64(position_) : value, a,
                           b);
}

s32 VeltraPvPlayerInterface::EngineState() {
    u32 s = 0;
    return engine_ && engine_->GetPVPlayerStateSync(&s) == PVMF_SUCCESS ? s32(s) : -1;
}

s64 VeltraPvPlayerInterface::PositionMs() {
    PVPPlaybackPosition p{0, PVP_UNITS_MS, 0};
    return engine_ && engine_->GetCurrentPositionSync(&p) == PVMF_SUCCESS ? p.value : -1;
}

// An engine call inside the leave trap: true when it was issued (phase recorded).
template <class F> bool VeltraPvPlayerInterface::Issue(u32 phase, F&& call) {
    leave_code_ = 0;
    u32 id = 0;
    leave_code_ = u32(kit_trap_do([&] { id = call(); }));
    if (leave_code_ != 0) return false;
    pending_id_ = id;
    completing_ = current_;
    state_ = phase;
    issued_ = 1;
    return true;
}

bool VeltraPvPlayerInterface::MakeSink(bool video) {
    MioComponent* c = nullptr;
    if (video)
        c = video_output_ = new VeltraVideoPlaybackPvmi();
    else
        c = audio_output_ = new VeltraAudioPlaybackPvmi();
    if (!c) return false;
    auto* node = new (kit_new_block(sizeof(PVMediaOutputNode)))
        PVMediaOutputNode(c->Control(), node_buffer_done, nullptr);
    auto* sink = new PVPlayerDataSinkPVMFNode();
    if (!node || !sink) {
        if (node) kit_delete_block(node);
        delete sink;
        DeleteSink(video);
        return false;
    }
    sink->node = node;
    sink->format = video                        ? PVMF_FORMAT_YUV420
                   : kind_ == PVMF_FORMAT_WAVFF ? PVMF_FORMAT_PCM_GEN
                                                : PVMF_FORMAT_PCM16;
    (video ? video_node_ : audio_node_) = node;
    (video ? video_sink_ : audio_sink_) = sink;
    return true;
}

void VeltraPvPlayerInterface::DeleteSink(bool video) {
    delete (video ? video_sink_ : audio_sink_);
    PVMediaOutputNode*& node = video ? video_node_ : audio_node_;
    if (node) {
        node->~PVMediaOutputNode();
        kit_delete_block(node);
    }
    node = nullptr;
    (video ? video_sink_ : audio_sink_) = nullptr;
    if (video) {
        delete video_output_;
        video_output_ = nullptr;
    } else {
        delete audio_output_;
        audio_output_ = nullptr;
    }
}

void VeltraPvPlayerInterface::Perform(u32 step) {
    switch (step) {
    case 1:
        engine_ = PVPlayerEngineFactory::CreatePlayer(this, this, this);
        Reply(engine_ ? 0 : 4);
        state_ = PI_IDLE;
        return;
    case 5:
        if (!Issue(6, [&] { return engine_->Start(nullptr); })) Reply(4, true), state_ = PI_IDLE;
        return;
    case 13:
        if (!started_ || EngineState() == PVP_STATE_PAUSED) {
            Reply(0, true);
            state_ = PI_IDLE;
        } else if (!Issue(8, [&] { return engine_->Pause(nullptr); })) {
            Reply(4, true);
            state_ = PI_IDLE;
        }
        return;
    case 14:
    case 27: {
        s32 s = EngineState();
        bool resume = started_ ? s == PVP_STATE_PAUSED : s != PVP_STATE_STARTED;
        if (!resume) {
            Reply(0, true);
            state_ = PI_IDLE;
        } else if (!Issue(9, [&] { return engine_->Resume(nullptr); })) {
            Reply(4, true);
            state_ = PI_IDLE;
        }
        return;
    }
    case 15:
        if (!Issue(7, [&] { return engine_->Stop(nullptr); })) Reply(4, true), state_ = PI_IDLE;
        return;
    case 17:
    case 31:
        if (!Issue(21, [&] { return engine_->RemoveDataSource(source_, nullptr); })) {
            if (step == 17)
                Reply(4), state_ = PI_IDLE;
            else
                Continue();
        }
        return;
    case 18:
        Shutdown();
        return;
    case 19:
        delete source_;
        source_ = new PVPlayerDataSourceURL(kind_, url_);
        if (!source_ || !Issue(1, [&] { return engine_->AddDataSource(source_, nullptr); })) {
            Reply(4);
            DropChain();
            state_ = PI_IDLE;
        }
        return;
    case 20:
        if (!Issue(2, [&] { return engine_->Init(nullptr); })) Reply(1), state_ = PI_IDLE;
        return;
    case 21:
        keys_.count = 0;
        values_.count = 0;
        if (!Issue(17,
                   [&] { return engine_->GetMetadataKeys(&keys_, 0, 100, nullptr, nullptr); })) {
            Reply(1);
            DropChain();
            state_ = PI_IDLE;
        }
        return;
    case 22:
        if (!Issue(18, [&] {
                return engine_->GetMetadataValues(&keys_, 0, 100, &available_, &values_, nullptr);
            }))
            Reply(1, true), state_ = PI_IDLE;
        return;
    case 23:
    case 24: {
        bool video = step == 24;
        if (!MakeSink(video) || !Issue(video ? 3 : 4, [&] {
                return engine_->AddDataSink(video ? video_sink_ : audio_sink_, nullptr);
            })) {
            Reply(4);
            DropChain();
            state_ = PI_IDLE;
        }
        return;
    }
    case 25:
        if (!Issue(5, [&] { return engine_->Prepare(nullptr); })) Reply(4), state_ = PI_IDLE;
        return;
    case 26:
        begin_ = {0, PVP_UNITS_MS, 0};
        end_ = {0, PVP_UNITS_MS, 1};
        [[fallthrough]];
    case 32:
    case 33:
    case 41:
        if (!Issue(28, [&] { return engine_->SetPlaybackRange(begin_, end_, false, nullptr); })) {
            Reply(4, true);
            if (step == 26) DropChain();
            state_ = PI_IDLE;
        }
        return;
    case 28:
    case 29: {
        bool video = step == 28;
        if (video) ReleaseFrameTimeInterface();
        if (!Issue(video ? 19 : 20, [&] {
                return engine_->RemoveDataSink(video ? video_sink_ : audio_sink_, nullptr);
            }))
            Continue();
        return;
    }
    case 30:
        if (!Issue(10, [&] { return engine_->Reset(nullptr); })) {
            state_ = PI_IDLE;
            if (!recovery_)
                Reply(4);
            else
                Continue();
        }
        return;
    case 35: {
        PVPPlaybackPosition p{0, PVP_UNITS_FRAME, 0};
        if (engine_->GetCurrentPositionSync(&p) == PVMF_SUCCESS)
            Reply(0, false, u32(p.value));
        else
            Reply(4);
        state_ = PI_IDLE;
        return;
    }
    case 38:
        ReleaseFrameTimeInterface();
        queried_ = nullptr;
        if (!Issue(29, [&] {
                return engine_->QueryInterface(KIT_FRAME_TIME_UUID,
                                               reinterpret_cast<void**>(&queried_), nullptr);
            })) {
            Reply(1);
            DropChain();
            state_ = PI_IDLE;
        }
        return;
    case 39: {
        u32 units = request_code_ == 7 || request_code_ == 12 ? PVP_UNITS_FRAME : PVP_UNITS_MS;
        begin_.value = end_.value = 0;
        begin_.units = end_.units = units;
        if (!Issue(30, [&] { return engine_->GetPlaybackRange(&begin_, &end_, false, nullptr); }))
            Reply(4, true), state_ = PI_IDLE;
        return;
    }
    }
    stdio_printf("Player unsupported request\n");
}

void VeltraPvPlayerInterface::Run() {
    if (state_ == PI_ENGINE_ERROR) {
        if (!shutdown_asked_) {
            RunIfNotReady(500);
            return;
        }
        DropChain(); // what the failed request left is not run: the shutdown is next
    } else if (state_ != PI_IDLE && state_ != PI_RECOVERY) {
        return;
    }
    if (delay_next_) {
        delay_next_ = 0;
        RunIfNotReady(100);
        return;
    }
    current_ = 0;
    PlayerStep* s = chain_;
    if (s) {
        chain_ = s->chained;
    } else {
        lock_acquire(&pending_lock_);
        s = list_take(&pending_);
        lock_release(&pending_lock_);
        if (s) chain_ = s->chained;
    }
    if (!s) return;
    current_ = s->code;
    GiveBack(s);
    issued_ = 0;
    Perform(current_);
    if (issued_) {
        phase_ = state_;
        state_ = PI_WAITING;
    }
}

void VeltraPvPlayerInterface::ExtractMetadata() {
    ClipValue list[PVP_MAX_KEYS];
    u32 n = values_.count < PVP_MAX_KEYS ? values_.count : PVP_MAX_KEYS;
    for (u32 i = 0; i < n; i++) {
        list[i].key = values_.values[i].key;
        list[i].key_length = u32(strlen(values_.values[i].key));
        list[i].number = values_.values[i].number;
        list[i].text = values_.values[i].text;
    }
    clip_read_duration(&clip_, list, n, kind_);
    lock_acquire(&metadata_lock_);
    clip_extract(&clip_, list, n, kind_, kClipAllocator);
    lock_release(&metadata_lock_);
    if (kind_ == PVMF_FORMAT_MPEG4FF) has_audio_ = clip_.has_audio_track;
}

void VeltraPvPlayerInterface::CommandCompleted(const PVCmdResponse& r) {
    if (r.command_id != pending_id_ || state_ != PI_WAITING) return;
    if (r.status == PVMF_SUCCESS) {
        switch (completing_) {
        case 5:
            started_ = 1;
            Reply(0);
            break;
        case 13:
            started_ = 0;
            Reply(0, true);
            break;
        case 14:
            started_ = 1;
            Reply(0, true);
            break;
        case 33:
            Reply(0, true);
            break;
        case 15:
            if (!((has_audio_ && audio_added_) || (has_video_ && video_added_))) Reply(0);
            break;
        case 17:
        case 30:
            if (!recovery_) Reply(0);
            break;
        case 19:
        case 21:
        case 26:
        case 41:
            begin_.indeterminate = end_.indeterminate = 1;
            break;
        case 20:
        case 25:
            Reply(0);
            break;
        case 22:
            ExtractMetadata();
            Reply(0, false, clip_.duration, clip_.timescale);
            break;
        case 23:
            audio_added_ = 1;
            break;
        case 24:
            video_added_ = 1;
            break;
        case 27:
            started_ = 1;
            veltra_player_engine_event(handle, 50, position_);
            break;
        case 28:
        case 29: {
            bool video = completing_ == 28;
            DeleteSink(video);
            (video ? video_added_ : audio_added_) = 0;
            bool other = video ? (has_audio_ && audio_added_) : (has_video_ && video_added_);
            if (!recovery_ && !other) Reply(0);
            break;
        }
        case 31:
            break;
        case 32: {
            PVPPlaybackPosition p{0, request_code_ == 11 ? PVP_UNITS_MS : PVP_UNITS_FRAME, 0};
            s32 ok = engine_->GetCurrentPositionSync(&p);
            if (request_code_ == 11) {
                if (ok == PVMF_SUCCESS) position_ = u32(p.value);
                Reply(0, false, 0, 0, ok == PVMF_SUCCESS ? p.value : 0);
            } else {
                Reply(0, false, u32(p.value));
            }
            break;
        }
        case 38:
            if (queried_) player_keep_frame_time(&frame_time_, queried_);
            Reply(0);
            break;
        case 39:
            Reply(0, false, u32(begin_.value), u32(end_.value));
            break;
        default:
            stdio_printf("Player Command Complete Unregconized request %d\n", s32(completing_));
        }
        if (completing_ == 5 || completing_ == 14 || completing_ == 26) delay_next_ = 1;
        state_ = PI_IDLE;
        RunIfNotReady(0);
        return;
    }
    if (r.status >= -19 && r.status <= -15) {
        phase_ = state_ = PI_ENGINE_ERROR;
        Reply(4);
        RunIfNotReady(500);
        return;
    }
    if (recovery_) {
        state_ = PI_IDLE;
        Continue();
        return;
    }
    phase_ = state_ = PI_IDLE;
    if (request_code_ == 13 && r.status == PVMF_ERR_NOT_READY) {
        started_ = 0;
        Reply(0, true);
    } else if (request_code_ == 14 && r.status == PVMF_ERR_NOT_READY) {
        started_ = 1;
        Reply(0, true);
    } else {
        DropChain();
        // Init, the metadata and the interface query answer 1 (the Part's failure of those)
        Reply(completing_ == 20 || completing_ == 21 || completing_ == 22 || completing_ == 38 ? 1
                                                                                               : 4);
    }
    RunIfNotReady(0);
}

void VeltraPvPlayerInterface::HandleErrorEvent(const PVAsyncErrorEvent& e) {
    if (e.type == PVMF_ERR_NOT_READY) return;
    veltra_player_engine_event(handle, u32(200 - e.type), 0);
    state_ = PI_ENGINE_ERROR;
    RunIfNotReady(500);
}

void VeltraPvPlayerInterface::EndOfClip() {
    if (loops_left_ > 0) loops_left_--;
    started_ = 0;
    if (clip_.duration == 0) {
        s64 p = PositionMs();
        clip_.duration = p > 0 ? u32(p) : 0;
    }
    veltra_player_engine_event(handle, 100, clip_.duration);
    position_ = 0;
    PlayerStep* steps[2];
    if (!TakeSteps(loops_left_ ? 2 : 1, steps)) return;
    steps[0]->code = 26;
    steps[0]->chained = nullptr;
    if (loops_left_) {
        loop_filter_ = 1;
        steps[1]->code = 27;
        steps[1]->chained = nullptr;
        steps[0]->chained = steps[1];
    }
    PushFront(steps[0]);
    RunIfNotReady(0);
}

void VeltraPvPlayerInterface::ErrorHandlingComplete() {
    veltra_player_set_aborted(handle);
    u32 codes[5];
    u32 n = 0;
    if (EngineState() == PVP_STATE_INITIALIZED) {
        if (has_audio_ && audio_added_) codes[n++] = 29;
        if (has_video_ && video_added_) codes[n++] = 28;
        codes[n++] = 30;
    }
    codes[n++] = 31;
    codes[n++] = 18;
    PlayerStep* steps[5];
    if (!TakeSteps(n, steps)) return;
    for (u32 i = 0; i < n; i++) {
        steps[i]->code = codes[i];
        steps[i]->chained = i + 1 < n ? steps[i + 1] : nullptr;
    }
    PushFront(steps[0]);
    recovery_ = 1;
    state_ = PI_RECOVERY;
    RunIfNotReady(0);
}

void VeltraPvPlayerInterface::HandleInformationalEvent(const PVAsyncInformationalEvent& e) {
    if (e.type == PVMF_INFO_EXTENSION) {
        if (!e.extension) return;
        void* out = nullptr;
        if (e.extension->QueryInterface(PVMF_INFO_MESSAGE_UUID, &out) != 1 || !out) return;
        s32 code = 0;
        KitUuid uuid{};
        static_cast<PVMFInfoMessage*>(out)->GetCodeUUID(&code, &uuid);
        if (!(uuid == PVP_EVENT_TYPES_UUID)) return;
        bool stop_time = veltra_player_stop_time_set(handle);
        if (code == s32(PVP_INFO_END_OF_CLIP) ||
            (code == s32(PVP_INFO_END_TIME_REACHED) && !stop_time)) {
            EndOfClip();
        } else if (code == s32(PVP_INFO_END_TIME_REACHED)) {
            position_ = u32(end_.value);
            veltra_player_engine_event(handle, 101, position_);
        }
    } else if (e.type == PVMF_INFO_POSITION_STATUS) {
        s64 v = PositionMs();
        if (v < 0) return;
        if (loop_filter_) {
            if (v > 2999) {
                position_ = 0;
                return;
            }
            loop_filter_ = 0;
        }
        position_ = u32(v);
    } else if (e.type == PVMF_INFO_ERROR_HANDLING_COMPLETE) {
        ErrorHandlingComplete();
    }
}

void VeltraPvPlayerInterface::Shutdown() {
    state_ = PI_SHUT_DOWN;
    if (engine_) PVPlayerEngineFactory::DeletePlayer(engine_);
    engine_ = nullptr;
    delete source_;
    source_ = nullptr;
    if (KitScheduler* s = kit_sched_current()) kit_sched_stop(s);
    delete notifier_;
    notifier_ = nullptr;
    lock_acquire(&metadata_lock_);
    clip_free_strings(&clip_, kClipAllocator);
    lock_release(&metadata_lock_);
}

void VeltraPvPlayerInterface::String(u32 which, const u8** buffer, u32* length, u32* encoding) {
    lock_acquire(&metadata_lock_);
    *buffer = clip_.strings[which].buffer;
    *length = clip_.strings[which].length;
    *encoding = clip_.strings[which].encoding;
    lock_release(&metadata_lock_);
}
