// The recorder handle's operations: each posts numbered requests to the engine thread and
// waits for their answers; the engine thread's body; construction and destruction.
#include "ruda/pvmedia/recorder/veltra_recorder.h"

#include <cstring>

#include "kits/mediakit/kit_sched.h"
#include "kits/mediakit/oscl.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/pvmedia/capture/video_capture.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/recorder/author_interface.h"
#include "ruda/pvmedia/recorder/recorder_handle.h"

void recorder_events_reset(VeltraRecorder* s);

void (*recorder_engine_thread_hook)(MediaObject* owner, KernelThread* thread);

namespace {

u32 wait_reply(VeltraRecorder* s) {
    return sem_wait(s->reply);
}

// Posts request code and waits for its answer: RECORDER_OK, RECORDER_FAILED (the request was
// refused or answered with a failure) or RECORDER_INTERRUPTED.
// The answers of requests whose waits were interrupted are taken first, so that no request
// reads an earlier one's answer.
s32 request(VeltraRecorder* s, s32 code, void* argument = nullptr) {
    while (s->abandoned_replies) {
        if (wait_reply(s) != 0) return RECORDER_INTERRUPTED;
        s->abandoned_replies--;
    }
    if (!s->engine || !s->engine->PostRequest(code, argument)) {
        s->reply_status = RECORDER_FAILED;
        return RECORDER_FAILED;
    }
    if (wait_reply(s) != 0) {
        s->abandoned_replies++;
        return RECORDER_INTERRUPTED;
    }
    return s->reply_status == 0 ? RECORDER_OK : RECORDER_FAILED;
}

s64 reply_duration(const VeltraRecorder* s) {
    return s64(u64(u32(s->reply_values[0])) | u64(u32(s->reply_values[1])) << 32);
}

// A failed request inside prepare, start, pause or stop: event 203 for status 2, else 205,
// with the recorded duration.
s32 failed(VeltraRecorder* s, s32 result) {
    if (result == RECORDER_INTERRUPTED) return result;
    s32 code = s->reply_status == 2 ? RECORDER_EVENT_FAILED_STATE : RECORDER_EVENT_FAILED;
    veltra_recorder_queue_event(s, code, veltra_recorder_get_duration(s));
    s->reply_status = RECORDER_FAILED;
    return RECORDER_FAILED;
}

u32 engine_thread(u32 argument) {
    VeltraRecorder* s = word_ptr<VeltraRecorder>(argument);
    KernelThread* self = thr_current();
    VeltraPvAuthorInterface* engine = new VeltraPvAuthorInterface(s);
    if (!engine) {
        veltra_recorder_complete(s, REQ_CREATE, 1, 0, 0, 0, 0);
        sem_signal_noyield(s->ended);
        return 0;
    }
    engine->SetVideoBitRate(s->video_bitrate);
    s->engine = engine;
    if (recorder_engine_thread_hook) recorder_engine_thread_hook(s->owner, self);
    s->engine_thread = self;
    media_thread_register(s->owner, self);
    engine->Serve(); // request 0, then the scheduler until request 19
    media_thread_unregister(self);
    s->engine_thread = nullptr;
    if (recorder_engine_thread_hook) recorder_engine_thread_hook(s->owner, nullptr);
    s->engine = nullptr;
    delete engine;
    veltra_recorder_complete(s, REQ_END_THREAD, 0, 0, 0, 0, 0);
    sem_signal_noyield(s->ended);
    return 0;
}

u16* copy_units(const u16* chars, u32 length) {
    u16* p = static_cast<u16*>(emalloc((length + 1) * 2));
    if (is_error_ptr(p)) return nullptr;
    if (length) memcpy(p, chars, length * 2);
    p[length] = 0;
    return p;
}

} // namespace

void* VeltraRecorder::operator new(unsigned long size) noexcept {
    void* p = emallocz(u32(size));
    return is_error_ptr(p) ? nullptr : p;
}

void VeltraRecorder::operator delete(void* p) {
    if (p) efree(p);
}

VeltraRecorder::VeltraRecorder(MediaObject* o) : owner(o) {}

VeltraRecorder::~VeltraRecorder() {
    if (pool) efree(pool);
    pool = nullptr;
    if (ended) {
        while (sem_wait(ended) == ERR_INTERRUPTED) {
        }
        sem_destroy(ended);
    }
    if (reply) sem_destroy(reply);
    if (events) sem_destroy(events);
    engine_thread = nullptr;
    if (output_name) efree(output_name);
}

VeltraRecorder* veltra_recorder_create(MediaObject* owner) {
    return new VeltraRecorder(owner);
}

void veltra_recorder_destroy(VeltraRecorder* s) {
    delete s;
}

void veltra_recorder_complete(VeltraRecorder* s, s32 code, s32 status, s32 v0, s32 v1, s32 v2,
                              s32 v3) {
    if (!s || code < 0 || code > REQ_END_THREAD) return;
    s->reply_status = status;
    if (code != REQ_END_THREAD) {
        s->reply_values[0] = v0;
        s->reply_values[1] = v1;
        s->reply_values[2] = v2;
        s->reply_values[3] = v3;
    }
    sem_signal(s->reply);
}

s32 veltra_recorder_set_video_bitrate(VeltraRecorder* s, s32 bps) {
    s->video_bitrate = bps;
    return RECORDER_OK;
}

s32 veltra_recorder_start_engine(VeltraRecorder* s, bool audio, bool video) {
    if (s->state != RECORDER_CREATED) return RECORDER_OK;
    if (!s->reply) {
        Semaphore* r = sem_create();
        Semaphore* e = sem_create();
        Semaphore* d = sem_create();
        if (is_error_ptr(r) || is_error_ptr(e) || is_error_ptr(d)) {
            if (!is_error_ptr(r)) sem_destroy(r);
            if (!is_error_ptr(e)) sem_destroy(e);
            if (!is_error_ptr(d)) sem_destroy(d);
            return RECORDER_NO_THREAD;
        }
        s->reply = r;
        s->events = e;
        s->ended = d;
    }
    if (!s->pool) {
        void* pool = emallocz(RECORDER_EVENT_RECORDS * sizeof(RecorderEventRecord));
        if (is_error_ptr(pool)) return RECORDER_NO_EVENTS;
        s->pool = static_cast<RecorderEventRecord*>(pool);
        recorder_events_reset(s);
    }
    s->audio_wanted = audio;
    s->video_wanted = video;
    OsclThread t{};
    if (oscl_thread_create(&t, engine_thread, 0, ptr_word(s), 0) != 0) {
        // The ended semaphore is never signalled now: the destructor must not wait on it.
        sem_destroy(s->ended);
        s->ended = nullptr;
        s->reply_status = RECORDER_NO_THREAD;
        return RECORDER_NO_THREAD;
    }
    if (wait_reply(s) != 0) return RECORDER_INTERRUPTED;
    if (s->reply_status != 0) {
        // No engine: the thread is sent away at once, so that nothing waits for it later.
        request(s, REQ_END_THREAD);
        s->reply_status = RECORDER_FAILED;
        return RECORDER_FAILED;
    }
    s->state = RECORDER_ENGINE;
    return RECORDER_OK;
}

s32 veltra_recorder_open_engine(VeltraRecorder* s) {
    if (s->state == RECORDER_CREATED) return RECORDER_BAD_STATE;
    if (s->state >= RECORDER_OPENED) return RECORDER_OK;
    s32 r = request(s, REQ_OPEN);
    if (r) return r;
    s->state = RECORDER_OPENED;
    s->public_state = RECORDER_PUBLIC_OPENED;
    return RECORDER_OK;
}

s32 veltra_recorder_open(VeltraRecorder* s, bool audio, bool video) {
    if (s->state != RECORDER_CREATED) return RECORDER_BAD_STATE;
    if (veltra_recorder_start_engine(s, audio, video) != RECORDER_OK) return RECORDER_BAD_STATE;
    return veltra_recorder_open_engine(s);
}

s32 veltra_recorder_set_output(VeltraRecorder* s, const u16* chars, u32 length) {
    if (s->state < RECORDER_OPENED) return RECORDER_BAD_STATE;
    // A name longer than the media file layer takes is refused before anything is copied.
    if (!chars || length == 0 || length > RECORDER_OUTPUT_MAX) return RECORDER_FAILED;
    u16* name = copy_units(chars, length);
    if (!name) return RECORDER_FAILED;
    if (s->output_name) efree(s->output_name);
    s->output_name = name;
    s->output_length = length;
    return RECORDER_OK;
}

s32 veltra_recorder_set_max_size(VeltraRecorder* s, s32 bytes) {
    if (s->state < RECORDER_OPENED || !s->engine) return RECORDER_BAD_STATE;
    s->engine->SetMaxSize(bytes);
    return RECORDER_OK;
}

void veltra_recorder_set_metadata(VeltraRecorder* s, s32 index, const u16* chars, u32 length) {
    if (s->state < RECORDER_OPENED || !s->engine || index < 0 || index >= RECORDER_METADATA_STRINGS)
        return;
    s->engine->SetMetadata(u32(index), chars, length);
}

void veltra_recorder_set_extra_metadata(VeltraRecorder* s, const u16* chars, u32 length) {
    if (s->state < RECORDER_OPENED || !s->engine) return;
    s->engine->SetMetadata(RECORDER_METADATA_STRINGS, chars, length);
}

s32 veltra_recorder_prepare(VeltraRecorder* s) {
    if (s->state >= RECORDER_PREPARED) return RECORDER_OK;
    if (s->state < RECORDER_OPENED) return RECORDER_BAD_STATE;
    s32 r;
    if (s->video_wanted) {
        r = request(s, REQ_VIDEO_SOURCE);
        s->video_added = 1;
        if (r) return failed(s, r);
        s->video_component = s->engine->VideoComponent();
        s->engine->SetVideoBitRate(s->video_bitrate);
        if (s->video_component && s->video_bitrate)
            static_cast<VeltraVideoCapturePvmi*>(s->video_component)
                ->setBitrate(u32(s->video_bitrate));
    }
    if (s->audio_wanted) {
        r = request(s, REQ_AUDIO_SOURCE);
        s->audio_added = 1;
        if (r) return failed(s, r);
    }
    if ((r = request(s, REQ_COMPOSER)) || (r = request(s, REQ_SIZE_INTERFACE))) return failed(s, r);
    s->state = RECORDER_PREPARED;
    s->public_state = RECORDER_PUBLIC_PREPARED;
    return RECORDER_OK;
}

s32 veltra_recorder_start(VeltraRecorder* s) {
    s32 r;
    if (s->state == RECORDER_PAUSED) {
        if ((r = request(s, REQ_RESUME))) return failed(s, r);
        veltra_recorder_engine_event(s, RECORDER_EVENT_STARTED, reply_duration(s));
        return RECORDER_OK;
    }
    if (s->state < RECORDER_OPENED) return RECORDER_BAD_STATE;
    if (s->state == RECORDER_OPENED && (r = veltra_recorder_prepare(s))) return r;
    if (s->state != RECORDER_PREPARED) return RECORDER_BAD_STATE;
    if ((r = request(s, REQ_OUTPUT, s))) return failed(s, r);
    if (s->engine->MaxSize() != RECORDER_NO_MAX_SIZE && (r = request(s, REQ_MAX_SIZE)))
        return failed(s, r);
    if (s->video_wanted && (r = request(s, REQ_VIDEO_TRACK))) return failed(s, r);
    if (s->audio_wanted && (r = request(s, REQ_AUDIO_TRACK))) return failed(s, r);
    if ((r = request(s, REQ_INIT)) || (r = request(s, REQ_START))) return failed(s, r);
    veltra_recorder_engine_event(s, RECORDER_EVENT_STARTED, reply_duration(s));
    return RECORDER_OK;
}

s32 veltra_recorder_pause(VeltraRecorder* s) {
    if (s->state < RECORDER_RECORDING) return RECORDER_BAD_STATE;
    if (s->state == RECORDER_LIMITED) {
        veltra_recorder_queue_event(s, RECORDER_EVENT_PAUSED, veltra_recorder_get_duration(s));
        return RECORDER_OK;
    }
    s32 r = request(s, REQ_PAUSE);
    if (r) return failed(s, r);
    veltra_recorder_engine_event(s, RECORDER_EVENT_PAUSED, reply_duration(s));
    return RECORDER_OK;
}

s32 veltra_recorder_stop(VeltraRecorder* s) {
    if (s->state == RECORDER_RECORDING || s->state == RECORDER_PAUSED) {
        s32 r = request(s, REQ_STOP);
        if (r) {
            failed(s, r);
            veltra_recorder_reset(s);
            return RECORDER_FAILED;
        }
    } else if (s->state != RECORDER_LIMITED) {
        return RECORDER_BAD_STATE;
    }
    return veltra_recorder_reset(s);
}

s32 veltra_recorder_reset(VeltraRecorder* s) {
    if (s->state < RECORDER_OPENED) return RECORDER_BAD_STATE;
    if (s->state == RECORDER_OPENED) return s->reply_status;
    if (s->engine) {
        request(s, REQ_RESET);
        if (s->video_added) {
            s->video_added = 0;
            s->video_component = nullptr;
            request(s, REQ_REMOVE_VIDEO);
        }
        if (s->audio_added) {
            s->audio_added = 0;
            request(s, REQ_REMOVE_AUDIO);
        }
    }
    s->state = RECORDER_OPENED;
    s->public_state = RECORDER_PUBLIC_OPENED;
    return s->reply_status;
}

s32 veltra_recorder_close_status(VeltraRecorder* s) {
    if (s->state == RECORDER_CREATED || s->state == RECORDER_GONE) return s->reply_status;
    if (s->state >= RECORDER_OPENED && s->state <= RECORDER_LIMITED && s->engine) {
        if (s->state > RECORDER_OPENED) request(s, REQ_RESET);
        if (s->video_added) {
            s->video_added = 0;
            s->video_component = nullptr;
            request(s, REQ_REMOVE_VIDEO);
        }
        if (s->audio_added) {
            s->audio_added = 0;
            request(s, REQ_REMOVE_AUDIO);
        }
        request(s, REQ_CLOSE);
        s->state = RECORDER_CLOSED;
    }
    request(s, REQ_END_THREAD);
    s->state = RECORDER_GONE;
    s->public_state = RECORDER_PUBLIC_CLOSED;
    return s->reply_status;
}

s32 veltra_recorder_close(VeltraRecorder* s) {
    veltra_recorder_close_status(s);
    return RECORDER_OK;
}

s64 veltra_recorder_get_duration(VeltraRecorder* s) {
    return s && s->engine ? s->engine->Duration() : 0;
}

s32 veltra_recorder_public_state(const VeltraRecorder* s) {
    return s->public_state;
}
