// The capture thread: fills the capture audio queue from the EAC capture data register on two
// linked DMA channels, 4000 bytes per buffer, while capture is designated and the queue open.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/print/print.h"

volatile u32 eac_capture_running;
Semaphore* eac_capture_ended;

namespace {

constexpr u32 kTransfer = 4000;
constexpr u32 kDesignated = 2;

LockWord start_lock;

u32 transfer_size(u32 length) {
    return length < kTransfer + 1 ? length / 100 * 100 : kTransfer;
}

void microphone(bool on) {
    u32 m[4] = {};
    reinterpret_cast<u8*>(m)[4] = on ? 1 : 0;
    gsm_mbox_command(GC_AUDIO_VOICE_REQ, m);
}

bool designated() {
    return eac_state.capture_designation == kDesignated;
}

// Takes an empty buffer; false when the queue is closed or has none.
bool take(AudioQueue* q, AudioBuffer** out, u32* bytes) {
    u32 length = 0;
    AudioBuffer* b = aq_get_empty(q, &length);
    if (!b || ptr_word(b) == AQ_CLOSED) return false;
    *out = b;
    *bytes = transfer_size(length);
    return true;
}

u32 capture_thread(u32) {
    AudioQueue* q = aq_capture_queue();
    EacChannel ch[2];
    eac_channel_take(&ch[0], false);
    eac_channel_take(&ch[1], false);
    microphone(true);
    eac_reg_set(EAC_DATAPATH, EAC_PATH_CAPTURE);
    AudioBuffer* b[2] = {};
    u32 bytes[2] = {};
    bool ok = take(q, &b[0], &bytes[0]) && take(q, &b[1], &bytes[1]);
    if (ok) {
        eac_channel_program(&ch[0], b[0], bytes[0], false);
        eac_channel_follow(&ch[0], nullptr);
        eac_channel_program(&ch[1], b[1], bytes[1], false);
        eac_channel_follow(&ch[1], &ch[0]);
    }
    for (u32 k = 0; ok; k = 1 - k) {
        eac_channel_wait(&ch[k]);
        ch[k].buffer = nullptr;
        aq_put_full(q, b[k], bytes[k]);
        b[k] = nullptr;
        if (!designated() || !take(q, &b[k], &bytes[k])) break;
        eac_channel_program(&ch[k], b[k], bytes[k], false);
        eac_channel_follow(&ch[k], &ch[1 - k]);
    }
    // Buffers still in a transfer (or the one of a failed start) were not filled.
    eac_reg_clear(EAC_DATAPATH, EAC_PATH_CAPTURE);
    for (u32 k = 0; k < 2; k++) {
        eac_channel_stop(&ch[k]);
        if (b[k]) aq_return_empty(q, b[k]);
    }
    aq_end(q);
    eac_channel_free(&ch[0]);
    eac_channel_free(&ch[1]);
    microphone(false);
    eac_capture_running = 0;
    sem_signal(eac_capture_ended);
    return 0;
}

} // namespace

s32 pcm_capture_start() {
    if (!designated()) {
        kprintf("%s: not designated\n", "pcm_capture_start");
        return -1;
    }
    lock_acquire(&start_lock);
    if (eac_capture_running) {
        lock_release(&start_lock);
        return -1;
    }
    eac_capture_running = 1;
    lock_release(&start_lock);
    KernelThread* t = thr_create(audio_group(), capture_thread, 0);
    if (is_error_ptr(t)) {
        eac_capture_running = 0;
        return -1;
    }
    thr_set_priority(t, EAC_PRIORITY);
    return 0;
}
