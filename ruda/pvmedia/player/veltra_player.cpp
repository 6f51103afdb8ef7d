// The player handle: requests posted to the engine thread's player interface, one reply awaited
// per request, engine events turned into player events.
#include "ruda/pvmedia/player/veltra_player.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "kits/mediakit/kit_alloc.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "ruda/pvmedia/mio/video_output.h"
#include "ruda/pvmedia/player/player_interface.h"

struct veltra_player {
    void* peer;
    VeltraPvPlayerInterface* interface;
    Semaphore* thread_ended;
    u8 stop_time_set;
    LockWord lock;
    s64 reply_value;
    s64 duration;
    s64 stop_time;
    s64 caller_stop_time;
    Semaphore* reply;
    s32 reply_status;
    u32 reply_a, reply_b;
    u32 state;
    KernelThread* engine_thread;
    OsclThread thread;
    u16* url;
    u32 kind;
    VeltraVideoPlaybackPvmi* video;
    VeltraAudioPlaybackPvmi* audio;
    PlayerEvents events;
    LockWord aborted_lock;
    Semaphore* destroy_handshake;
    s32 source_width, source_height;
    s32 display_width, display_height;
    s32 display_x, display_y;
    ScreenComponent* display_target;
    s32 explicit_position;
    s32 rotation;
    s32 volume;
    s32 loop_count;
    s32 frame_count;
    s32 paused_frame;
    u32 clip_duration;
    u8 display_size_set;
    u8 prepared;
    u8 aborted;
    u8 destroying;
    u8 waiting;        // a request was posted and its reply has not come
    u8 thread_running; // the engine thread started and has not ended
    u8 thread_started; // it was started (it signals thread_ended once)
};

namespace {

constexpr u32 kPortNotConnected = 0x80B20000u;

Semaphore* make_sem() {
    Semaphore* s = sem_create();
    return is_error_ptr(s) ? nullptr : s;
}

// Posts a request; false when the interface refused it (nothing will reply).
bool post(veltra_player* p, u32 code, const void* argument = nullptr, s32 value = 0) {
    lock_acquire(&p->lock);
    s32 r = p->interface ? p->interface->PostRequest(code, argument, value) : 0;
    if (r) p->waiting = 1;
    lock_release(&p->lock);
    return r != 0;
}

u32 wait_reply(veltra_player* p) {
    u32 first = sem_wait(p->reply);
    u32 r = first;
    while (r == ERR_INTERRUPTED)
        r = sem_wait(p->reply);
    if (first == 0 && veltra_player_is_aborted(p)) return kPortNotConnected;
    return first;
}

// A request and its reply: PLAYER_OK with the reply fields read, else the status to answer. A
// refused request fails at once with 4 (the refusal's reply).
s32 request(veltra_player* p, u32 code, const void* argument = nullptr, s32 value = 0) {
    if (!post(p, code, argument, value)) {
        p->reply_status = PLAYER_FAILED;
        p->reply_value = 0;
        p->reply_a = p->reply_b = 0;
        return PLAYER_FAILED;
    }
    u32 w = wait_reply(p);
    if (w == ERR_INTERRUPTED) return PLAYER_INTERRUPTED;
    if (w != 0) return PLAYER_FAILED;
    return PLAYER_OK;
}

u32 engine_entry(u32 argument) {
    veltra_player_engine_thread(word_ptr<veltra_player>(argument));
    return 0;
}

s32 frame_count_of(veltra_player* p) {
    lock_acquire(&p->lock);
    s32 n = p->interface ? p->interface->MapTimeToFrame(s64(p->interface->Duration()) * 1000) : -1;
    lock_release(&p->lock);
    return n;
}

} // namespace

bool veltra_player_is_aborted(veltra_player* p) {
    lock_acquire(&p->aborted_lock);
    bool a = p->aborted;
    lock_release(&p->aborted_lock);
    return a;
}

void veltra_player_set_aborted(veltra_player* p) {
    lock_acquire(&p->aborted_lock);
    p->aborted = 1;
    lock_release(&p->aborted_lock);
}

bool veltra_player_stop_time_set(veltra_player* p) {
    return p->stop_time_set;
}

void veltra_player_complete(veltra_player* p, u32 code, s32 status, s64 value, u32 a, u32 b) {
    if ((code >= 1 && code <= 5) || code == 7 || code == 8 || (code >= 10 && code <= 17) ||
        code == 37) {
        p->reply_value = value;
        p->reply_a = a;
        p->reply_status = status;
        p->reply_b = b;
        p->waiting = 0;
        sem_signal(p->reply);
        if (p->destroying) sem_signal(p->destroy_handshake);
    } else if (code == 18) {
        p->reply_status = status;
        veltra_player_set_aborted(p);
        p->waiting = 0;
        sem_signal(p->reply);
    }
}

void veltra_player_engine_event(veltra_player* p, u32 code, s64 value) {
    if (code == 100 || code == 101) {
        p->state = PLAYER_STATE_PAUSED;
        if (code == 101) {
            if (p->stop_time_set) {
                p->stop_time_set = 0;
                player_events_queue(&p->events, PLAYER_EVENT_STOP_TIME, u64(value));
            }
            if (value != s64(p->clip_duration)) return;
        }
        player_events_queue(&p->events, PLAYER_EVENT_END_OF_MEDIA, u64(value));
        player_events_queue(&p->events, PLAYER_EVENT_END_OF_MEDIA_2, u64(value));
        if (p->duration == -1) p->duration = value;
        if (p->loop_count > 0) p->loop_count--;
        if (p->loop_count != 0) p->state = PLAYER_STATE_PLAYING;
    } else if (code == 50) {
        player_events_queue(&p->events, PLAYER_EVENT_STARTED, u64(value));
    } else if (code >= 200) {
        veltra_player_set_aborted(p);
        player_events_queue(&p->events, PLAYER_EVENT_ERROR, 0);
    }
}

void (*player_engine_thread_hook)(MediaObject* peer, KernelThread* thread);

void veltra_player_engine_thread(void* arg) {
    auto* p = static_cast<veltra_player*>(arg);
    p->engine_thread = oscl_thread_self();
    auto* peer = static_cast<MediaObject*>(p->peer);
    if (peer && player_engine_thread_hook) player_engine_thread_hook(peer, p->engine_thread);
    if (peer) media_thread_register(peer, p->engine_thread);
    lock_acquire(&p->lock);
    auto* pi = new VeltraPvPlayerInterface();
    p->interface = pi;
    if (pi) pi->handle = p;
    lock_release(&p->lock);
    if (pi) pi->PostRequest(1, nullptr, 0);
    kit_sched_uninstall();
    if (peer && player_engine_thread_hook) player_engine_thread_hook(peer, nullptr);
    lock_acquire(&p->lock);
    delete p->interface;
    p->interface = nullptr;
    lock_release(&p->lock);
    // A creation that found no interface still gets its reply (4); a shutdown gets 0.
    if (!pi) p->reply_status = PLAYER_FAILED;
    veltra_player_complete(p, 18, pi ? 0 : PLAYER_FAILED, 0, 0, 0);
    p->thread_running = 0;
    sem_signal(p->thread_ended);
}

veltra_player* veltra_player_create(void* peer) {
    auto* p = static_cast<veltra_player*>(kit_new_block(sizeof(veltra_player)));
    if (!p) return nullptr;
    memset(p, 0, sizeof *p);
    p->duration = p->stop_time = p->caller_stop_time = -1;
    p->rotation = 90;
    p->volume = 100;
    p->loop_count = 1;
    p->reply = make_sem();
    p->destroy_handshake = make_sem();
    p->thread_ended = make_sem();
    bool ok = p->reply && p->destroy_handshake && p->thread_ended && player_events_init(&p->events);
    if (ok) {
        p->peer = peer;
        p->thread_running = 1;
        if (oscl_thread_create(&p->thread, engine_entry, 0, ptr_word(p), 0) == 0) {
            p->thread_started = 1;
            // The first reply is step 1's: the engine exists (0) or not (4).
            if (sem_wait(p->reply) == 0 && p->reply_status == 0) p->state = PLAYER_STATE_CREATED;
        } else {
            p->thread_running = 0;
        }
    }
    if (p->state > 0) return p;
    veltra_player_close(p);
    veltra_player_destroy(p, nullptr);
    return nullptr;
}

s32 veltra_player_set_data_source(veltra_player* p, const u16* url, u32 count, u32 kind) {
    if (p->state != PLAYER_STATE_CREATED) return PLAYER_WRONG_STATE;
    if (veltra_player_is_aborted(p)) return PLAYER_FAILED;
    if (!p->url) {
        if (count > 0x7FFFFFFEu / 2 - 1) return PLAYER_NO_MEMORY; // count x 2 + 2 must fit
        p->url = static_cast<u16*>(kit_new_block(count * 2 + 2));
        if (!p->url) return PLAYER_NO_MEMORY;
        for (u32 i = 0; i < count; i++)
            p->url[i] = url[i];
        p->url[count] = 0;
    }
    p->kind = kind;
    if (s32 r = request(p, 2, p->url, s32(kind)); r != PLAYER_OK) {
        if (r == PLAYER_FAILED) veltra_player_set_aborted(p);
        return r;
    }
    if (p->reply_status != 0) {
        veltra_player_set_aborted(p);
        return p->reply_status;
    }
    p->state = PLAYER_STATE_CLIP;
    if (kind == PLAYER_CLIP_MPEG4 || kind == PLAYER_CLIP_MP3 || kind == PLAYER_CLIP_WAV) {
        if (s32 r = request(p, 3); r != PLAYER_OK) return r;
        if (p->reply_status != 0) return p->reply_status;
        p->clip_duration = p->reply_a;
        if (p->clip_duration) p->duration = p->clip_duration;
        u32 rate = p->interface ? p->interface->FrameRate() : 0;
        if (rate > 20) {
            stdio_printf("%d fps frame rate too high, rejecting clip\n", s32(rate));
            return PLAYER_FAILED;
        }
    }
    return PLAYER_OK;
}

s32 veltra_player_prepare(veltra_player* p) {
    if (p->state <= PLAYER_STATE_CREATED) return PLAYER_WRONG_STATE;
    if (veltra_player_is_aborted(p)) return PLAYER_FAILED;
    if (p->state > PLAYER_STATE_PREPARED) return PLAYER_OK;
    s32 r = request(p, 4);
    if (r != PLAYER_OK) return r; // a prepare that failed leaves the clip unprepared (state 2)
    if (p->reply_status != 0) return p->reply_status;
    p->state = PLAYER_STATE_PREPARED;
    p->prepared = 1;
    lock_acquire(&p->lock);
    p->video = p->interface ? p->interface->VideoOutput() : nullptr;
    p->audio = p->interface ? p->interface->AudioOutput() : nullptr;
    lock_release(&p->lock);
    if (p->video) {
        p->source_width = p->video->getVideoWidth();
        p->source_height = p->video->getVideoHeight();
        if (!p->display_size_set) {
            p->display_width = p->source_width;
            p->display_height = p->source_height;
        }
    }
    if (p->audio) p->audio->setClipDuration(p->clip_duration);
    if (!p->video || p->kind == PLAYER_CLIP_RTSP) return PLAYER_OK;
    if (s32 q = request(p, 37); q != PLAYER_OK) return q;
    return p->reply_status;
}

s32 veltra_player_start(veltra_player* p) {
    if (veltra_player_is_aborted(p)) return PLAYER_FAILED;
    if (p->state == PLAYER_STATE_PLAYING) return PLAYER_OK;
    if (p->audio) p->audio->setVolume(u16(p->volume));
    if (p->video) {
        p->video->attachDisplay(p->display_target, u32(p->explicit_position));
        p->video->setPosition(s16(p->display_x), s16(p->display_y));
        p->video->setTargetSize(u16(p->display_width), u16(p->display_height));
        p->video->setRotation(u16(p->rotation));
    }
    s32 r;
    if (p->state == PLAYER_STATE_PAUSED) {
        if (p->clip_duration) {
            if (s32 q = request(p, 8, nullptr, s32(p->clip_duration)); q != PLAYER_OK) return q;
            if (p->reply_status != 0) return PLAYER_FAILED;
        }
        r = request(p, 14, nullptr, p->loop_count);
    } else if (p->state == PLAYER_STATE_PREPARED) {
        r = request(p, 5, nullptr, p->loop_count);
    } else {
        return PLAYER_WRONG_STATE;
    }
    if (r != PLAYER_OK) return r;
    if (p->reply_status != 0) return p->reply_status;
    p->state = PLAYER_STATE_PLAYING;
    p->prepared = 0;
    player_events_queue(&p->events, PLAYER_EVENT_STARTED, u64(p->reply_value));
    return PLAYER_OK;
}

s32 veltra_player_pause(veltra_player* p) {
    if (veltra_player_is_aborted(p)) {
        p->state = PLAYER_STATE_PAUSED;
        player_events_queue(&p->events, PLAYER_EVENT_PAUSED, u64(p->reply_value));
        return PLAYER_OK;
    }
    if (p->state != PLAYER_STATE_PLAYING) return PLAYER_OK;
    request(p, 13);
    p->state = PLAYER_STATE_PAUSED;
    player_events_queue(&p->events, PLAYER_EVENT_PAUSED, u64(p->reply_value));
    return PLAYER_OK;
}

s32 veltra_player_deallocate(veltra_player* p) {
    if (veltra_player_is_aborted(p)) {
        p->state = PLAYER_STATE_NONE;
        return PLAYER_OK;
    }
    if (p->state > PLAYER_STATE_CLIP) {
        s32 r = request(p, 15);
        p->state = PLAYER_STATE_CLIP;
        lock_acquire(&p->lock);
        p->video = nullptr; // the sink removals deleted the components
        p->audio = nullptr;
        lock_release(&p->lock);
        return r != PLAYER_OK ? r : p->reply_status;
    }
    s32 r = request(p, 16);
    p->state = PLAYER_STATE_NONE;
    if (r != PLAYER_OK) return r;
    if (!p->prepared || veltra_player_is_aborted(p)) return p->reply_status;
    r = request(p, 17);
    if (r != PLAYER_OK) return r;
    p->prepared = 0;
    return p->reply_status;
}

void veltra_player_close(veltra_player* p) {
    if (p->state > PLAYER_STATE_CREATED) veltra_player_deallocate(p);
    if (p->state > PLAYER_STATE_NONE) veltra_player_deallocate(p);
    // The engine thread is shut down whenever it still runs, also after a failed set data source
    // marked the handle aborted.
    if (p->thread_running && p->interface) request(p, 18);
    p->state = PLAYER_STATE_CLOSED;
    if (p->engine_thread) media_thread_unregister(p->engine_thread);
}

void veltra_player_destroy(veltra_player* p, void*) {
    if (!p) return;
    if (p->events.pool) {
        // A reply still on its way is awaited; with none, nothing would signal the handshake.
        if (p->waiting && !veltra_player_is_aborted(p)) {
            p->destroying = 1;
            sem_wait(p->destroy_handshake);
        }
        if (p->thread_running && p->interface) request(p, 18);
        player_events_destroy(&p->events);
    }
    // Only a thread that was started signals its end (its last act, after it stopped running).
    if (p->thread_ended && p->thread_started) {
        while (sem_wait(p->thread_ended) == ERR_INTERRUPTED) {
        }
    }
    for (Semaphore* s : {p->thread_ended, p->reply, p->destroy_handshake})
        if (s) sem_destroy(s);
    kit_delete_block(p->url);
    kit_delete_block(p);
}

PlayerEvent veltra_player_next_event(veltra_player* p) {
    return player_events_next(&p->events);
}

void veltra_player_end_events(veltra_player* p) {
    player_events_queue(&p->events, PLAYER_EVENT_END, time_now_ms());
}

s64 veltra_player_set_media_time(veltra_player* p, s64 ms) {
    if (request(p, 11, nullptr,
                s32(ms < 0            ? 0
                    : ms > 0x7FFFFFFF ? 0x7FFFFFFF
                                      : ms)) != PLAYER_OK ||
        p->reply_status != 0)
        return -1;
    return p->reply_value;
}

s64 veltra_player_get_media_time(veltra_player* p) {
    if (p->state != PLAYER_STATE_PLAYING && p->state != PLAYER_STATE_PAUSED) return -1;
    lock_acquire(&p->lock);
    s64 v = p->interface ? s64(p->interface->Position()) : -1;
    lock_release(&p->lock);
    return v;
}

s64 veltra_player_get_duration(veltra_player* p) {
    return p->duration;
}

void veltra_player_set_loop_count(veltra_player* p, s32 count) {
    p->loop_count = count;
}

void veltra_player_set_stop_time(veltra_player* p, s64 ms, s64 caller_value) {
    if (request(p, 8, nullptr, s32(ms)) == PLAYER_OK && p->reply_status == 0) {
        p->stop_time_set = 1;
        p->stop_time = ms;
        p->caller_stop_time = caller_value;
    }
}

s64 veltra_player_get_stop_time(veltra_player* p) {
    return p->caller_stop_time;
}

void veltra_player_reset_stop_time(veltra_player* p) {
    if (request(p, 10) == PLAYER_OK && p->reply_status == 0) {
        p->stop_time_set = 0;
        p->stop_time = p->caller_stop_time = -1;
    }
}

void veltra_player_set_volume(veltra_player* p, s32 level) {
    p->volume = level;
    if (p->audio) p->audio->setVolume(u16(level));
}

void veltra_player_set_display_target(veltra_player* p, ScreenComponent* target,
                                      s32 explicit_position) {
    p->display_target = target;
    p->explicit_position = explicit_position;
}

void veltra_player_set_display_location(veltra_player* p, s32 x, s32 y) {
    if (p->video) {
        p->video->setPosition(s16(x), s16(y));
        p->display_x = p->video->getPositionX();
        p->display_y = p->video->getPositionY();
    } else {
        p->display_x = x;
        p->display_y = y;
    }
}

void veltra_player_set_display_size(veltra_player* p, s32 width, s32 height) {
    p->display_size_set = 1;
    if (p->video) {
        p->video->setTargetSize(u16(width), u16(height));
        p->display_width = p->video->getTargetWidth();
        p->display_height = p->video->getTargetHeight();
    } else {
        p->display_width = width;
        p->display_height = height;
    }
}

void veltra_player_set_rotation(veltra_player* p, s32 degrees) {
    if (p->video) {
        p->video->setRotation(u16(degrees));
        p->rotation = p->video->getRotation();
    } else {
        p->rotation = degrees;
    }
}

s32 veltra_player_get_display_x(veltra_player* p) {
    if (p->video) p->display_x = p->video->getPositionX();
    return p->display_x;
}

s32 veltra_player_get_display_y(veltra_player* p) {
    if (p->video) p->display_y = p->video->getPositionY();
    return p->display_y;
}

s32 veltra_player_get_display_width(veltra_player* p) {
    if (p->video) p->display_width = p->video->getTargetWidth();
    return p->display_width;
}

s32 veltra_player_get_display_height(veltra_player* p) {
    if (p->video) p->display_height = p->video->getTargetHeight();
    return p->display_height;
}

s32 veltra_player_get_source_width(veltra_player* p) {
    return p->source_width;
}

s32 veltra_player_get_source_height(veltra_player* p) {
    return p->source_height;
}

s32 veltra_player_get_rotation(veltra_player* p) {
    return p->rotation;
}

s32 veltra_player_seek_frame(veltra_player* p, s32 n) {
    p->frame_count = frame_count_of(p);
    if (p->frame_count == -1) return 0;
    s32 target = n <= 0 ? 0 : n <= p->frame_count ? n : p->frame_count;
    if (request(p, 12, nullptr, target) != PLAYER_OK || p->reply_status != 0) return 0;
    p->paused_frame = p->state == PLAYER_STATE_PAUSED ? s32(p->reply_a) : 0;
    return s32(p->reply_a);
}

s32 veltra_player_skip_frames(veltra_player* p, s32 n) {
    if (n == 0) return 0;
    p->frame_count = frame_count_of(p);
    if (p->frame_count <= 0) return 0;
    if (request(p, 7) != PLAYER_OK || p->reply_status != 0) return 0;
    s32 c;
    if (p->state == PLAYER_STATE_PAUSED) {
        if (p->paused_frame) p->reply_a = u32(p->paused_frame);
        c = s32(p->reply_a);
    } else {
        p->paused_frame = 0;
        c = s32(p->reply_a);
    }
    s64 target = s64(c) + n;
    if (n >= 0 && target > p->frame_count - 1) target = p->frame_count - 1;
    if (request(p, 12, nullptr, s32(target)) != PLAYER_OK || p->reply_status != 0) return 0;
    return s32(p->reply_a) - c;
}

s64 veltra_player_frame_to_time(veltra_player* p, s32 frame) {
    lock_acquire(&p->lock);
    s64 v = p->interface ? p->interface->MapFrameToTime(frame) : -1;
    lock_release(&p->lock);
    return v;
}

s32 veltra_player_time_to_frame(veltra_player* p, s64 us) {
    lock_acquire(&p->lock);
    s32 v = p->interface ? p->interface->MapTimeToFrame(us) : -1;
    lock_release(&p->lock);
    return v;
}

void veltra_player_get_metadata(veltra_player* p, const u8** artist, u32* artist_length,
                                u32* artist_encoding, const u8** title, u32* title_length,
                                u32* title_encoding, const u8** copyright, u32* copyright_length,
                                u32* copyright_encoding, const u8** date, u32* date_length,
                                u32* date_encoding) {
    lock_acquire(&p->lock);
    if (VeltraPvPlayerInterface* pi = p->interface) {
        pi->String(CLIP_ARTIST, artist, artist_length, artist_encoding);
        pi->String(CLIP_TITLE, title, title_length, title_encoding);
        pi->String(CLIP_COPYRIGHT, copyright, copyright_length, copyright_encoding);
        pi->String(CLIP_DATE, date, date_length, date_encoding);
    }
    lock_release(&p->lock);
}

void veltra_player_repaint_video(VeltraVideoPlaybackPvmi* video) {
    if (video) video->redrawHeld(1);
}

u32 veltra_player_state(veltra_player* p) {
    return p->state;
}

VeltraPvPlayerInterface* veltra_player_interface(veltra_player* p) {
    lock_acquire(&p->lock);
    VeltraPvPlayerInterface* pi = p->interface;
    lock_release(&p->lock);
    return pi;
}

void veltra_player_outputs(veltra_player* p, bool* audio, bool* video) {
    *audio = p->audio != nullptr;
    *video = p->video != nullptr;
}
