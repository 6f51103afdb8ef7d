#include "ruda/pvmedia/recorder/author_interface.h"

#include "kits/mediakit/kit_leave.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/capture/audio_capture.h"
#include "ruda/pvmedia/capture/video_capture.h"
#include "ruda/pvmedia/recorder/recorder_handle.h"

namespace {

// Left by a request whose work is done already: answered with success at once.
constexpr s32 KIT_LEAVE_NONE_NEEDED = 0x4E4F;

void list_init(AuthorRequestRecord* head) {
    head->next = head->prev = head;
}

s64 now_ms() {
    return s64(time_now_ms());
}

} // namespace

void* VeltraPvAuthorInterface::operator new(unsigned long size) noexcept {
    void* p = emallocz(u32(size));
    return is_error_ptr(p) ? nullptr : p;
}

void VeltraPvAuthorInterface::operator delete(void* p) {
    if (p) efree(p);
}

VeltraPvAuthorInterface::VeltraPvAuthorInterface(VeltraRecorder* handle)
    : KitActive(0, "VeltraPvAuthorInterface"), handle_(handle) {
    list_init(&free_head_);
    list_init(&pending_head_);
    for (AuthorRequestRecord& r : pool_)
        Put(&free_head_, &free_lock_, &r);
}

VeltraPvAuthorInterface::~VeltraPvAuthorInterface() {
    for (u16*& m : metadata_)
        if (m) efree(m);
}

AuthorRequestRecord* VeltraPvAuthorInterface::Take(AuthorRequestRecord* head, LockWord* lock) {
    lock_acquire(lock);
    AuthorRequestRecord* r = head->next;
    if (r == head) {
        r = nullptr;
    } else {
        head->next = r->next;
        r->next->prev = head;
    }
    lock_release(lock);
    return r;
}

void VeltraPvAuthorInterface::Put(AuthorRequestRecord* head, LockWord* lock,
                                  AuthorRequestRecord* r) {
    lock_acquire(lock);
    r->prev = head->prev;
    r->next = head;
    head->prev->next = r;
    head->prev = r;
    lock_release(lock);
}

void VeltraPvAuthorInterface::SetMetadata(u32 index, const u16* chars, u32 length) {
    if (index >= 7) return;
    u16* copy = nullptr;
    if (chars && length) {
        copy = static_cast<u16*>(emalloc(length * 2));
        if (is_error_ptr(copy)) return;
        for (u32 i = 0; i < length; i++)
            copy[i] = chars[i];
    }
    if (metadata_[index]) efree(metadata_[index]);
    metadata_[index] = copy;
    metadata_length_[index] = copy ? length : 0;
}

s32 VeltraPvAuthorInterface::PostRequest(s32 code, void* argument) {
    if (code < 0 || code >= REQ_CODES) {
        stdio_printf("Request %d is unknown\n", code);
        return 0;
    }
    if (code == REQ_OUTPUT) request_argument_ = argument;
    AuthorRequestRecord* r = Take(&free_head_, &free_lock_);
    if (!r) return 0;
    r->code = code;
    Put(&pending_head_, &pending_lock_, r);
    last_request_ = code;
    if (code != REQ_CREATE && request_object_) request_object_->CompleteFromThread(0);
    return 1;
}

void VeltraPvAuthorInterfaceRequestAO::Run() {
    if (!owner_->IsBusy()) {
        owner_->SetBusy();
        owner_->Complete(0);
    }
    SetBusy();
}

void VeltraPvAuthorInterface::Serve() {
    scheduler_ = kit_sched_install("PVAuthorEngine Scheduler");
    if (!scheduler_ || !AddToScheduler()) {
        veltra_recorder_complete(handle_, REQ_CREATE, 1, 0, 0, 0, 0);
        if (scheduler_) kit_sched_uninstall();
        scheduler_ = nullptr;
        // Nothing can be served: the thread's end is answered by the handle's thread body.
        return;
    }
    PostRequest(REQ_CREATE, nullptr);
    SetBusy();
    Complete(0);
    request_object_ = new VeltraPvAuthorInterfaceRequestAO(this);
    if (request_object_) {
        request_object_->AddToScheduler();
        request_object_->SetBusy();
    }
    kit_sched_run(kit_sched_current());
    RemoveFromScheduler();
    kit_sched_uninstall();
    scheduler_ = nullptr;
}

void VeltraPvAuthorInterface::Run() {
    if (in_flight_ != AUTHOR_IDLE_MARK) return;
    AuthorRequestRecord* r = Take(&pending_head_, &pending_lock_);
    if (!r) return;
    s32 code = r->code;
    Put(&free_head_, &free_lock_, r);
    if (code >= REQ_CODES) return;
    Serve(code);
}

void VeltraPvAuthorInterface::Answer(s32 code, s32 kit_status) {
    in_flight_ = AUTHOR_IDLE_MARK;
    s32 status = kit_status == AUTHOR_SUCCESS ? 0 : RECORDER_FAILED;
    s32 v0 = 0, v1 = 0;
    if (code == REQ_START || code == REQ_PAUSE || code == REQ_RESUME) {
        v0 = s32(u64(duration_) & 0xFFFFFFFFu);
        v1 = s32(u64(duration_) >> 32);
    }
    veltra_recorder_complete(handle_, code, status, v0, v1, 0, 0);
    if (!IsBusy()) {
        SetBusy();
        Complete(0); // the next pending request
    }
}

void VeltraPvAuthorInterface::ReleaseConfigurations() {
    if (clip_) clip_->release();
    if (size_) size_->release();
    if (audio_encoder_) static_cast<AuthorAudioEncoderConfig*>(audio_encoder_)->release();
    if (video_encoder_) static_cast<AuthorVideoEncoderConfig*>(video_encoder_)->release();
    clip_ = nullptr;
    size_ = nullptr;
    audio_encoder_ = video_encoder_ = nullptr;
}

void VeltraPvAuthorInterface::DeleteVideo() {
    // The node closes the transfer first, which withdraws the camera client.
    PvmfMediaInputNode::Delete(video_node_);
    video_node_ = nullptr;
    delete static_cast<VeltraVideoCapturePvmi*>(video_component_);
    video_component_ = nullptr;
}

void VeltraPvAuthorInterface::DeleteAudio() {
    // The node lets go of the component before the component (and its thread) ends.
    PvmfMediaInputNode::Delete(audio_node_);
    audio_node_ = nullptr;
    delete audio_component_;
    audio_component_ = nullptr;
}

s32 VeltraPvAuthorInterface::PrepareOutput() {
    if (!clip_) return 1;
    VeltraRecorder* h = static_cast<VeltraRecorder*>(request_argument_);
    if (!h || !h->output_name) return 1;
    if (h->video_wanted) {
        clip_->SetTimeScale(1000);
        static const u32 kOrder[7] = {5, 0, 1, 2, 3, 4, 6};
        for (u32 position = 0; position < 7; position++) {
            u32 i = kOrder[position];
            const u16* t = metadata_[i];
            u32 n = metadata_length_[i];
            if (!t) continue;
            switch (position) {
            case 0:
                clip_->SetVersion(t, n, 0);
                break;
            case 1:
                clip_->SetTitle(t, n, 0);
                break;
            case 2:
                clip_->SetAuthor(t, n, 0);
                break;
            case 3:
                clip_->SetCopyright(t, n, 0);
                break;
            case 4:
                clip_->SetDescription(t, n, 0);
                break;
            case 5:
                clip_->SetRating(t, n, 0);
                break;
            default:
                clip_->SetCreationDate(t, n);
                break;
            }
        }
    }
    return clip_->SetOutputFileName(h->output_name, h->output_length) == AUTHOR_SUCCESS ? 0 : 1;
}

void VeltraPvAuthorInterface::Serve(s32 code) {
    if (code == REQ_CREATE) {
        engine_ = nullptr;
        audio_node_ = video_node_ = nullptr;
        leave_code_ = 0;
        engine_ = PVAuthorEngine::Create(&observer_);
        veltra_recorder_complete(handle_, REQ_CREATE, engine_ ? 0 : 1, 0, 0, 0, 0);
        return;
    }
    if (code == REQ_OUTPUT) {
        veltra_recorder_complete(handle_, REQ_OUTPUT, PrepareOutput(), 0, 0, 0, 0);
        if (!IsBusy()) {
            SetBusy();
            Complete(0);
        }
        return;
    }
    if (code == REQ_MAX_SIZE) {
        s32 status = 1;
        if (size_)
            status = size_->SetMaxFileSize(max_size_ != RECORDER_MAX_SIZE_OFF, u32(max_size_)) ==
                             AUTHOR_SUCCESS
                         ? 0
                         : 1;
        veltra_recorder_complete(handle_, REQ_MAX_SIZE, status, 0, 0, 0, 0);
        if (!IsBusy()) {
            SetBusy();
            Complete(0);
        }
        return;
    }
    if (code == REQ_END_THREAD) {
        in_flight_ = REQ_END_THREAD;
        ReleaseConfigurations();
        PVAuthorEngine::Delete(engine_);
        engine_ = nullptr;
        DeleteVideo();
        DeleteAudio();
        kit_sched_stop(kit_sched_current());
        if (request_object_) {
            request_object_->RemoveFromScheduler();
            delete request_object_;
            request_object_ = nullptr;
        }
        return;
    }
    if (!engine_) {
        veltra_recorder_complete(handle_, code, RECORDER_FAILED, 0, 0, 0, 0);
        return;
    }
    leave_code_ = 0;
    s32 mark = code;
    s32 id = 0;
    leave_code_ = kit_trap_do([&] {
        switch (code) {
        case REQ_OPEN:
            id = engine_->Open();
            break;
        case REQ_VIDEO_SOURCE: {
            if (video_node_) kit_leave(KIT_LEAVE_NONE_NEEDED);
            auto* c = new VeltraVideoCapturePvmi;
            if (!c) kit_leave(KIT_LEAVE_NO_MEMORY);
            video_component_ = c;
            c->setBitrate(u32(video_bit_rate_ ? video_bit_rate_ : AUTHOR_DEFAULT_VIDEO_BPS));
            video_node_ = PvmfMediaInputNode::Create(c->Control());
            if (!video_node_) kit_leave(KIT_LEAVE_NO_MEMORY);
            id = engine_->AddDataSource(video_node_);
            break;
        }
        case REQ_AUDIO_SOURCE:
            // A prepare that failed part-way left its source: the next one keeps it.
            if (audio_node_) kit_leave(KIT_LEAVE_NONE_NEEDED);
            audio_component_ = new VeltraAudioCapturePvmi;
            if (!audio_component_) kit_leave(KIT_LEAVE_NO_MEMORY);
            audio_node_ = PvmfMediaInputNode::Create(audio_component_->Control());
            if (!audio_node_) kit_leave(KIT_LEAVE_NO_MEMORY);
            id = engine_->AddDataSource(audio_node_);
            break;
        case REQ_COMPOSER:
            id = engine_->SelectComposer(
                handle_->video_wanted ? AUTHOR_COMPOSER_3GP : AUTHOR_COMPOSER_AMR, &clip_);
            break;
        case REQ_SIZE_INTERFACE:
            id = engine_->QueryInterface(AUTHOR_SIZE_CONFIG_UUID, &size_);
            break;
        case REQ_VIDEO_TRACK:
            id = engine_->AddMediaTrack(video_node_, AUTHOR_ENCODER_H263, composer_,
                                        &video_encoder_);
            break;
        case REQ_AUDIO_TRACK:
            id = engine_->AddMediaTrack(audio_node_, AUTHOR_ENCODER_AMR_NB, composer_,
                                        &audio_encoder_);
            break;
        case REQ_INIT:
            id = engine_->Init();
            break;
        case REQ_START:
            id = engine_->Start();
            break;
        case REQ_PAUSE:
            id = engine_->Pause();
            break;
        case REQ_RESUME:
            id = engine_->Resume();
            break;
        case REQ_STOP:
            id = engine_->Stop();
            break;
        case REQ_RESET:
            ReleaseConfigurations();
            composer_ = nullptr;
            mark = 17;
            id = engine_->Reset();
            break;
        case REQ_REMOVE_VIDEO:
            mark = 15;
            id = engine_->RemoveDataSource(video_node_);
            break;
        case REQ_REMOVE_AUDIO:
            mark = 16;
            id = engine_->RemoveDataSource(audio_node_);
            break;
        case REQ_CLOSE:
            id = engine_->Close();
            break;
        default:
            kit_leave(KIT_LEAVE_ARGUMENT);
        }
    });
    if (leave_code_ == KIT_LEAVE_NONE_NEEDED) {
        leave_code_ = 0;
        in_flight_ = AUTHOR_IDLE_MARK;
        veltra_recorder_complete(handle_, code, 0, 0, 0, 0, 0);
        if (!IsBusy()) {
            SetBusy();
            Complete(0);
        }
        return;
    }
    if (leave_code_) {
        in_flight_ = AUTHOR_IDLE_MARK;
        veltra_recorder_complete(handle_, code, RECORDER_FAILED, 0, 0, 0, 0);
        if (!IsBusy()) {
            SetBusy();
            Complete(0);
        }
        return;
    }
    expected_id_ = id;
    in_flight_ = mark;
}

void VeltraPvAuthorInterface::CommandCompleted(const AuthorResponse& r) {
    if (r.id != expected_id_) stdio_printf("Mismatched command id, %d/%d\n", r.id, expected_id_);
    s32 mark = in_flight_;
    bool ok = r.status == AUTHOR_SUCCESS;
    s32 code = mark;
    switch (mark) {
    case REQ_CREATE:
    case REQ_OUTPUT:
    case REQ_MAX_SIZE:
    case AUTHOR_IDLE_MARK:
    case REQ_END_THREAD:
        return;
    case REQ_COMPOSER:
        if (ok) composer_ = r.data;
        break;
    case REQ_VIDEO_TRACK:
        if (ok && video_encoder_) {
            auto* v = static_cast<AuthorVideoEncoderConfig*>(video_encoder_);
            v->SetNumLayers(1);
            v->SetOutputBitRate(0,
                                u32(video_bit_rate_ ? video_bit_rate_ : AUTHOR_DEFAULT_VIDEO_BPS));
            v->SetOutputFrameSize(0, 176, 144);
            v->SetOutputFrameRate(0, 8);
            v->SetIFrameInterval(8);
        }
        break;
    case REQ_AUDIO_TRACK:
        if (ok && audio_encoder_) {
            auto* a = static_cast<AuthorAudioEncoderConfig*>(audio_encoder_);
            a->SetMaxNumOutputFramesPerBuffer(10);
            a->SetOutputMode(handle_->video_wanted ? 1 : 7);
        }
        break;
    case REQ_START:
        duration_ = 0;
        segment_start_ = now_ms();
        segment_open_ = ok;
        break;
    case REQ_PAUSE:
    case REQ_STOP:
        // A stop while recording ends the last segment too, so that the duration read after
        // it is the recording's.
        if (segment_open_) {
            last_stop_ = now_ms();
            duration_ += last_stop_ - segment_start_;
            segment_open_ = false;
        }
        break;
    case REQ_RESUME:
        segment_start_ = now_ms();
        segment_open_ = ok;
        break;
    case 15:
        DeleteVideo();
        code = REQ_REMOVE_VIDEO;
        break;
    case 16:
        DeleteAudio();
        code = REQ_REMOVE_AUDIO;
        break;
    case 17:
        code = REQ_RESET;
        break;
    default:
        break;
    }
    Answer(code, r.status);
}

void VeltraPvAuthorInterface::HandleErrorEvent(s32) {
    stdio_printf("HandleErrorEvent\n");
    s64 now = now_ms();
    if (in_flight_ != AUTHOR_IDLE_MARK) {
        s32 code = in_flight_ == 15   ? REQ_REMOVE_VIDEO
                   : in_flight_ == 16 ? REQ_REMOVE_AUDIO
                   : in_flight_ == 17 ? REQ_RESET
                                      : in_flight_;
        in_flight_ = AUTHOR_IDLE_MARK;
        veltra_recorder_complete(handle_, code, RECORDER_FAILED, s32(u64(now) & 0xFFFFFFFFu),
                                 s32(u64(now) >> 32), 0, 0);
    }
    s32 state = engine_ ? engine_->GetState() : AUTHOR_ERROR;
    veltra_recorder_engine_event(
        handle_, state == AUTHOR_RECORDING ? RECORDER_EVENT_INFO : RECORDER_EVENT_ERROR, now);
}

void VeltraPvAuthorInterface::HandleInformationalEvent(s32 type) {
    if (type != AUTHOR_INFO_MAX_SIZE_REACHED) return;
    last_stop_ = now_ms();
    if (segment_open_) duration_ += last_stop_ - segment_start_;
    segment_open_ = false;
    veltra_recorder_engine_event(handle_, RECORDER_EVENT_SIZE_LIMIT, duration_);
}
