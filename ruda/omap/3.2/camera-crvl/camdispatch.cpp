// The camera frame dispatcher. Its lock guards the slots, counts, flags and indices; the pixel
// copy, the client callbacks and every streaming operation run without it (the streaming
// operations may wait for the capture path's thread, which takes the lock to deliver a frame).
#include "ruda/omap/3.2/camera-crvl/camdispatch.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr s32 kDispatchPriority = 9;

bool usable(const CamDevice* c) {
    return c && !is_error_ptr(c);
}

CamDispatch* of(const CamDevice* c) {
    return usable(c) ? c->dispatcher : nullptr;
}

Semaphore* sem_of(CamDispatch* d) {
    return word_ptr<Semaphore>(d->frame_sem);
}

void free_copy(CamFrame& f) {
    if (f.pixels) efree(word_ptr(f.pixels));
    f.pixels = 0;
    f.size = 0;
}

} // namespace

u32 camdispatch_choose_rate(const u16* rates, u32 count, u32 current) {
    if (count <= 1) return current;
    u32 pick = current < count ? current : 0;
    for (u32 i = 0; i < count; i++)
        if (rates[i] > rates[pick]) pick = i;
    for (u32 i = 0; i < count; i++)
        if (rates[i] > 14 && rates[i] < rates[pick]) pick = i;
    return pick;
}

void camdispatch_reset(CamDispatch* d) {
    lock_acquire(&d->lock);
    memset(d->clients, 0, sizeof d->clients);
    d->client_count = d->active_count = 0;
    for (CamFrame& f : d->frames) {
        free_copy(f);
        f.format = 0;
        f.time = 0;
    }
    d->state[0] = d->state[1] = CAM_SLOT_FREE;
    d->next = 1;
    d->last_filled = 0;
    d->recorder_changed = d->recorder_present = d->dispatching = d->thread_waiting = 0;
    d->streaming_started = d->hold = d->selected = 0;
    if (d->attachments) efree(word_ptr(d->attachments));
    d->attachments = 0;
    d->attachment_count = 0;
    d->have_base = d->have_last = 0;
    d->base_time = 0;
    d->last_time = ~0ull;
    lock_release(&d->lock);
}

void camdispatch_stream_on(CamDevice* c, u32 mode) {
    CamDispatch* d = of(c);
    if (!d) return;
    const CamControl& fr = c->frame_rate;
    u32 index = camdispatch_choose_rate(word_ptr<const u16>(fr.values), fr.count, fr.current);
    c->set_frame_rate(c, index);
    c->set_stream_mode(c, mode);
    c->stream_on(c);
    lock_acquire(&d->lock);
    d->streaming_started = (c->flags_b & CAM_B_STREAMING) ? 1 : 0;
    lock_release(&d->lock);
}

void camdispatch_stream_off(CamDevice* c) {
    if (usable(c)) c->stream_off(c);
}

void camdispatch_update(CamDevice* c) {
    CamDispatch* d = of(c);
    if (!d) return;
    lock_acquire(&d->lock);
    if (d->dispatching) {
        lock_release(&d->lock);
        return;
    }
    if (d->hold) {
        bool on = (c->flags_a & CAM_A_POWERED) && !(c->flags_b & CAM_B_STREAMING);
        lock_release(&d->lock);
        if (on) camdispatch_stream_on(c, CAM_MODE_PREVIEW);
        return;
    }
    bool notice = d->recorder_changed;
    u32 present = d->clients[CAM_RECORDER_SLOT].callback ? 1 : 0;
    d->recorder_changed = 0;
    bool off = false, on = false;
    if (d->streaming_started) {
        if (d->active_count == 0) {
            off = true;
            d->streaming_started = 0;
        }
    } else if (d->active_count >= 1) {
        on = true;
    }
    lock_release(&d->lock);
    if (notice) c->recorder_notice(c, present);
    if (off) camdispatch_stream_off(c);
    if (on) camdispatch_stream_on(c, CAM_MODE_SOFTWARE);
}

void camdispatch_set_hold(CamDevice* c, u32 hold) {
    CamDispatch* d = of(c);
    if (!d) return;
    lock_acquire(&d->lock);
    d->hold = hold ? 1 : 0;
    lock_release(&d->lock);
    camdispatch_update(c);
}

u32 camdispatch_start(CamDevice* c) {
    if (!usable(c)) return 0;
    CamDispatch* d = c->dispatcher;
    if (!d) {
        d = static_cast<CamDispatch*>(emallocz(sizeof(CamDispatch)));
        if (is_error_ptr(d)) return 0;
        d->frame_sem = ptr_word(sem_create());
        d->last_time = ~0ull;
        d->next = 1;
        c->dispatcher = d;
    } else {
        camdispatch_reset(d);
    }
    d->stop = 0;
    KernelThread* t = thr_create(nullptr, camdispatch_thread, ptr_word(c));
    if (is_error_ptr(t))
        panic("ruda/omap/3.2/camera-crvl", __LINE__, "cannot create camera dispatch thread!");
    thr_joinable(t);
    d->thread = ptr_word(t);
    thr_set_priority(t, kDispatchPriority);
    c->frame_sink = camdispatch_frame_in;
    camdispatch_set_hold(c, c->flags_a & CAM_A_HOLD_PREVIEW);
    return 1;
}

void camdispatch_stop(CamDevice* c) {
    CamDispatch* d = of(c);
    if (!d) return;
    camdispatch_stream_off(c);
    lock_acquire(&d->lock);
    d->stop = 1;
    bool waiting = d->thread_waiting;
    lock_release(&d->lock);
    if (d->thread) {
        auto* t = word_ptr<KernelThread>(d->thread);
        if (waiting) thr_interrupt(t);
        sem_signal(sem_of(d)); // one about to block sees the stop when it wakes
        thr_join(t);
        d->thread = 0;
    }
    camdispatch_reset(d);
}

void camdispatch_frame_in(CamDevice* c, CamImage* image) {
    if (!image || is_error_ptr(image) || !image->pixels || is_error(image->pixels)) {
        stdio_printf("camdispatch received bad image pointer; malloc failure in driver\n");
        return;
    }
    if (!usable(c)) {
        stdio_printf("DMADispatch cd <%p>\n", static_cast<void*>(c));
        return;
    }
    CamDispatch* d = c->dispatcher;
    if (!d) {
        stdio_printf("DMADispatch cdisp <%p>\n", static_cast<void*>(d));
        return;
    }
    lock_acquire(&d->lock);
    u64 t;
    if (!d->have_base) {
        d->base_time = image->time;
        d->have_base = 1;
        t = 0;
    } else {
        t = image->time - d->base_time;
    }
    t = (t + 62) / 125 * 125;
    image->time = t;
    if (d->have_last && t == d->last_time && d->recorder_present) {
        lock_release(&d->lock);
        return;
    }
    u8 j = d->last_filled, k = d->next, slot;
    if (d->state[j] == CAM_SLOT_FREE) {
        slot = j;
    } else if (d->state[k] == CAM_SLOT_FREE) {
        slot = k;
        d->next = j;
        d->last_filled = k;
    } else if (d->state[j] == CAM_SLOT_FULL) {
        slot = j; // the older waiting picture gives way to the newer one
    } else if (d->state[k] == CAM_SLOT_FULL) {
        slot = k;
        d->next = j;
        d->last_filled = k;
    } else {
        lock_release(&d->lock);
        return;
    }
    d->state[slot] = CAM_SLOT_BUSY;
    d->have_last = 1;
    d->last_time = t;
    lock_release(&d->lock);
    CamFrame& f = d->frames[slot];
    if (f.size != image->bytes || !f.pixels) {
        free_copy(f);
        void* copy = emallocz(image->bytes);
        if (is_error_ptr(copy)) {
            // The frame is dropped; the slot goes back to free so that later frames find it.
            lock_acquire(&d->lock);
            d->state[slot] = CAM_SLOT_FREE;
            lock_release(&d->lock);
            return;
        }
        f.pixels = ptr_word(copy);
        f.size = image->bytes;
    }
    memcpy(word_ptr(f.pixels), word_ptr(image->pixels), image->bytes);
    f.time = t;
    f.format = image->size;
    f.extra = 0;
    lock_acquire(&d->lock);
    d->state[slot] = CAM_SLOT_FULL;
    d->next = u8(1 - slot);
    d->last_filled = slot;
    sem_set_count(sem_of(d), 0); // wakes a waiting dispatch thread, stores no wake-up
    lock_release(&d->lock);
}

u32 camdispatch_thread(u32 camera_word) {
    auto* c = word_ptr<CamDevice>(camera_word);
    CamDispatch* d = c->dispatcher;
    for (;;) {
        lock_acquire(&d->lock);
        d->thread_waiting = 1;
        bool stop = d->stop;
        lock_release(&d->lock);
        if (stop || sem_wait(sem_of(d)) != 0 || d->stop) break;
        lock_acquire(&d->lock);
        d->thread_waiting = 0;
        lock_release(&d->lock);
        for (;;) {
            lock_acquire(&d->lock);
            s32 slot = -1;
            if (d->state[d->next] == CAM_SLOT_FULL) {
                slot = d->next;
                d->next = d->last_filled;
                d->last_filled = u8(slot);
            } else if (d->state[d->last_filled] == CAM_SLOT_FULL) {
                slot = d->last_filled;
            }
            if (slot >= 0) {
                d->state[slot] = CAM_SLOT_BUSY;
                d->dispatching = 1;
            }
            lock_release(&d->lock);
            if (slot < 0) break;
            bool stopped = false;
            if (d->client_count) {
                for (u32 i = 0; i < CAM_CLIENTS; i++) {
                    if (d->stop) {
                        stopped = true;
                        break;
                    }
                    CamClient cl = d->clients[i];
                    if (!cl.callback) continue;
                    bool with = cl.mask & d->selected;
                    word_fn<void(CamDevice*, CamFrame*, u32, CamAttachment*, u32)>(cl.callback)(
                        c, &d->frames[slot], cl.argument,
                        with ? word_ptr<CamAttachment>(d->attachments) : nullptr,
                        with ? u32(d->attachment_count) : 0);
                }
            }
            lock_acquire(&d->lock);
            d->dispatching = 0;
            lock_release(&d->lock);
            if (!stopped) camdispatch_update(c);
            lock_acquire(&d->lock);
            d->next = u8(slot);
            d->state[slot] = CAM_SLOT_FREE;
            d->last_filled = u8(1 - slot);
            lock_release(&d->lock);
        }
    }
    lock_acquire(&d->lock);
    d->thread_waiting = 0;
    lock_release(&d->lock);
    return 0;
}

void camdispatch_add_client(CamDevice* c, u32 slot, u32 active, CamClientCallback callback,
                            u32 argument, u32 mask) {
    CamDispatch* d = of(c);
    if (!d || slot >= CAM_CLIENTS) return;
    lock_acquire(&d->lock);
    CamClient& cl = d->clients[slot];
    cl.mask = u8(mask);
    d->client_count++;
    cl.active = active ? 1 : 0;
    if (cl.active) d->active_count++;
    cl.callback = fn_word(callback);
    cl.argument = argument;
    if (slot == CAM_RECORDER_SLOT) d->recorder_present = d->recorder_changed = 1;
    lock_release(&d->lock);
    camdispatch_update(c);
}

void camdispatch_remove_client(CamDevice* c, u32 slot) {
    CamDispatch* d = of(c);
    if (!d || slot >= CAM_CLIENTS) return;
    lock_acquire(&d->lock);
    CamClient& cl = d->clients[slot];
    if (!cl.callback) {
        lock_release(&d->lock);
        return;
    }
    if (cl.active && d->active_count) d->active_count--;
    if (d->client_count) d->client_count--;
    cl = CamClient{};
    if (slot == CAM_RECORDER_SLOT) {
        d->recorder_changed = 1;
        d->recorder_present = 0;
    }
    lock_release(&d->lock);
    camdispatch_update(c);
}

void camdispatch_set_attachment_count(CamDevice* c, s32 count) {
    CamDispatch* d = of(c);
    if (!d) return;
    lock_acquire(&d->lock);
    if (count == d->attachment_count) {
        if (d->attachments) memset(word_ptr(d->attachments), 0, u32(count) * sizeof(CamAttachment));
    } else {
        if (d->attachments) efree(word_ptr(d->attachments));
        d->attachments = 0;
        d->attachment_count = s16(count);
        if (count > 0) {
            void* t = emallocz(u32(count) * sizeof(CamAttachment));
            if (is_error_ptr(t))
                d->attachment_count = 0;
            else
                d->attachments = ptr_word(t);
        }
    }
    lock_release(&d->lock);
}

void camdispatch_set_attachment(CamDevice* c, s32 index, u32 first, u16 first_short,
                                u16 second_short, u32 second) {
    CamDispatch* d = of(c);
    if (!d) return;
    lock_acquire(&d->lock);
    if (index >= 0 && index < d->attachment_count && d->attachments) {
        CamAttachment& a = word_ptr<CamAttachment>(d->attachments)[index];
        a = CamAttachment{first, second, first_short, second_short};
    }
    lock_release(&d->lock);
}

void camdispatch_select_attachments(CamDevice* c, u32 flag, u32 mask) {
    CamDispatch* d = of(c);
    if (!d) return;
    lock_acquire(&d->lock);
    d->selection_flag = u8(flag);
    d->selected = u8(mask);
    lock_release(&d->lock);
}

u32 camdispatch_is_streaming(CamDevice* c) {
    CamDispatch* d = of(c);
    return d ? d->streaming_started : 0;
}

CamClientCallback camdispatch_client_callback(CamDevice* c, u32 slot) {
    CamDispatch* d = of(c);
    if (!d || slot >= CAM_CLIENTS) return nullptr;
    return word_fn<void(CamDevice*, CamFrame*, u32, CamAttachment*, u32)>(
        d->clients[slot].callback);
}
u32 camdispatch_client_argument(CamDevice* c, u32 slot) {
    CamDispatch* d = of(c);
    return d && slot < CAM_CLIENTS ? d->clients[slot].argument : 0;
}
u32 camdispatch_client_active(CamDevice* c, u32 slot) {
    CamDispatch* d = of(c);
    return d && slot < CAM_CLIENTS ? d->clients[slot].active : 0;
}
u32 camdispatch_client_mask(CamDevice* c, u32 slot) {
    CamDispatch* d = of(c);
    return d && slot < CAM_CLIENTS ? d->clients[slot].mask : 0;
}
void camdispatch_nop(CamDevice*, u32) {}
u32 camdispatch_attr_value(u32 value) {
    return value;
}
