#include "ruda/pvmedia/capture/audio_capture.h"

#include <cstring>

#include "kits/mediakit/kit_leave.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

namespace {

AudioQueue* g_queue;
constexpr u64 kWatchdogTicks = 6500000; // one second
constexpr u32 kFormatPcm16 = 3;
constexpr u32 kBytesPerMs = 16; // 8000 samples of 16 bits a second, one channel
constexpr u32 kKeptBytes = AQ_BUFFERS * AQ_BUFFER_BYTES;

// The bytes of a filled buffer that were recorded before stop_ms: a buffer is stamped when it
// is queued full, so its sound ends at its stamp.
u32 bytes_before(u64 stop_ms, u64 stamp, u32 length) {
    if (stop_ms >= stamp) return length;
    u64 span = length / kBytesPerMs;
    u64 start = stamp > span ? stamp - span : 0;
    if (stop_ms <= start) return 0;
    u64 keep = (stop_ms - start) * kBytesPerMs;
    return keep < length ? u32(keep) : length;
}

struct ParameterKey {
    const char* asked;
    const char* record;
    u32 value;
};

const ParameterKey kKeys[] = {
    {"x-pvmf/media/input_formats;attr=cap", "x-pvmf/media/input_formats;valtype=uint32",
     kFormatPcm16},
    {"x-pvmf/media/output_formats;attr=cap", "x-pvmf/media/output_formats;valtype=uint32",
     kFormatPcm16},
    {"x-pvmf/audio/output/sampling_rate;attr=cur",
     "x-pvmf/audio/output/sampling_rate;valtype=uint32", 8000},
    {"x-pvmf/audio/output/num_channels;attr=cur", "x-pvmf/audio/output/num_channels;valtype=uint32",
     1},
};

} // namespace

AudioQueue* audio_capture_queue() {
    return g_queue;
}

VeltraAudioCapturePvmi::VeltraAudioCapturePvmi()
    : MioComponent("VeltraAudioCapturePvmi", MioKind::Capture) {}

VeltraAudioCapturePvmi::~VeltraAudioCapturePvmi() {
    if (thread_) {
        lock_acquire(&state_lock_);
        bool signal = !exit_requested_;
        exit_requested_ = 1;
        lock_release(&state_lock_);
        if (signal) sem_signal(request_);
        thr_join(thread_);
        thread_ = nullptr;
    }
    if (request_) sem_destroy(request_);
    if (stopped_) sem_destroy(stopped_);
    if (notifier_) EndNotifier(notifier_);
    notifier_ = nullptr;
    if (kept_) efree(kept_);
}

s32 VeltraAudioCapturePvmi::connect(void** handle, MioObserver* observer) {
    *handle = this;
    if (observer) observer_ = observer;
    return MIO_SUCCESS;
}

void VeltraAudioCapturePvmi::writeComplete(s32, u32 command_id, void* context) {
    if (!g_queue || !context) return;
    lock_acquire(&state_lock_);
    bool give_back = !stop_requested_ && !capture_failed_;
    lock_release(&state_lock_);
    if (give_back && command_id >= release_threshold_)
        aq_release(g_queue, static_cast<AudioBuffer*>(context));
}

void VeltraAudioCapturePvmi::statusUpdate(u32 flags) {
    if (!(flags & 1)) return;
    state_ = CAPTURE_ST_CAPTURING;
    sem_signal(request_);
}

s32 VeltraAudioCapturePvmi::getParametersSync(void*, const char* key, PvmiKvp** records, s32* count,
                                              void*) {
    *count = 1;
    if (!key) return MIO_FAILURE;
    for (const ParameterKey& k : kKeys) {
        if (strcmp(key, k.asked) != 0) continue;
        s32 r = AllocateKvp(records, k.record, 1);
        if (r != MIO_SUCCESS) return r;
        (*records)->value[0] = k.value;
        return MIO_SUCCESS;
    }
    return MIO_FAILURE;
}

void VeltraAudioCapturePvmi::ComponentWork() {
    if (cancel_one_ || cancel_all_) {
        if (state_ == CAPTURE_ST_CAPTURING || state_ == CAPTURE_ST_BUSY) state_ = previous_;
        return;
    }
    if (state_ == CAPTURE_ST_CAPTURING || state_ == MIO_ST_PAUSED)
        DeliverCapturedBuffer();
    else if (state_ == CAPTURE_ST_BUSY)
        DropCapturedBuffer();
}

s32 VeltraAudioCapturePvmi::Perform(u32 requested) {
    switch (requested) {
    case MIO_ST_INIT_REQUESTED:
        return InitAction();
    case MIO_ST_START_REQUESTED:
        return StartCapture();
    case MIO_ST_PAUSE_REQUESTED:
        return StopCapture(false);
    case MIO_ST_FLUSH_REQUESTED:
        state_ = MIO_ST_FLUSHED;
        return MIO_SUCCESS;
    case MIO_ST_STOP_REQUESTED:
        StopCapture(true);
        state_ = MIO_ST_STOPPED;
        return MIO_SUCCESS;
    default:
        return MioComponent::Perform(requested);
    }
}

s32 VeltraAudioCapturePvmi::InitAction() {
    g_queue = aq_capture_queue();
    if (!g_queue || thread_) return MIO_FAILURE;
    notifier_ = StartNotifier("VeltraAudioCaptureBufferReadyAO");
    if (!notifier_) return MIO_FAILURE; // no notifier: the capture cannot wake the engine
    Semaphore* r = sem_create();
    Semaphore* s = sem_create();
    if (is_error_ptr(r) || is_error_ptr(s)) {
        if (!is_error_ptr(r)) sem_destroy(r);
        if (!is_error_ptr(s)) sem_destroy(s);
        return MIO_FAILURE;
    }
    request_ = r;
    stopped_ = s;
    // Without room for the queued sound a stop drops it, as it drops a partial transfer.
    if (!kept_) {
        void* kept = emalloc(kKeptBytes);
        kept_ = !kept || is_error_ptr(kept) ? nullptr : static_cast<u8*>(kept);
    }
    KernelThread* t = thr_create(nullptr, capture_thread, ptr_word(this));
    if (!t || is_error_ptr(t)) return MIO_FAILURE;
    thread_ = t;
    thr_joinable(t);
    thr_set_priority(t, 16);
    state_ = MIO_ST_INITIALISED;
    return MIO_SUCCESS;
}

s32 VeltraAudioCapturePvmi::StartCapture() {
    if (pcm_capture_start() != 0) return MIO_FAILURE;
    lock_acquire(&state_lock_);
    stop_requested_ = 0;
    restarted_ = 1;
    lock_release(&state_lock_);
    sem_signal(request_);
    state_ = CAPTURE_ST_CAPTURING;
    return MIO_SUCCESS;
}

s32 VeltraAudioCapturePvmi::StopCapture(bool exit) {
    if (!exit) {
        if (stop_requested_) return MIO_SUCCESS;
        if (exit_requested_) {
            stdio_printf("Why is exit being called twice????\n");
            return MIO_SUCCESS;
        }
        lock_acquire(&state_lock_);
        // A capture thread that captures no more (after a failure or a watchdog expiry) serves
        // no stop: waiting for it would never end. The queue that a later start opened again
        // is closed here instead, so that the codec's capture ends too.
        bool ended = !thread_ || capture_ended_;
        bool close_here = ended && restarted_;
        restarted_ = 0;
        stop_ms_ = time_now_ms();
        if (!ended) sem_signal_noyield(request_);
        stop_requested_ = 1;
        state_ = MIO_ST_PAUSED;
        lock_release(&state_lock_);
        if (close_here) CloseCaptureQueue();
        if (!ended) sem_wait(stopped_);
        DeliverKeptSound();
        return MIO_SUCCESS;
    }
    if (!stop_requested_) StopCapture(false);
    if (exit_requested_) {
        stdio_printf("Why is exit being called twice????\n");
        return MIO_SUCCESS;
    }
    lock_acquire(&state_lock_);
    if (request_) sem_signal_noyield(request_);
    exit_requested_ = 1;
    lock_release(&state_lock_);
    return MIO_SUCCESS;
}

// The filled buffers still queued hold sound recorded before the stop (the capture thread
// waits for the transfer under way to end before it sees the stop): what precedes the stop
// is copied aside for the node. They stay taken; aq_stop gives them back.
void VeltraAudioCapturePvmi::CloseCaptureQueue() {
    kept_length_ = 0;
    lock_acquire(&state_lock_);
    u64 stop_ms = stop_requested_ ? stop_ms_ : 0; // after a failure nothing is kept
    lock_release(&state_lock_);
    while (g_queue->full_list.count) {
        u32 length = 0;
        u64 stamp = 0;
        AudioBuffer* b = aq_get_full_ts(g_queue, &length, &stamp);
        u32 keep = bytes_before(stop_ms, stamp, length) & ~1u;
        if (!kept_ || !keep || kept_length_ + keep > kKeptBytes) continue;
        if (!kept_length_) kept_stamp_ = stamp;
        memcpy(kept_ + kept_length_, b->data, keep);
        kept_length_ += keep;
    }
    aq_stop(g_queue);
    release_threshold_ = writes_issued_;
}

// The stamp a buffer queued at `stamp` is sent with: 0 for the first, then the time since it.
u32 VeltraAudioCapturePvmi::RelativeStamp(u64 stamp) {
    if (first_buffer_) {
        first_buffer_ = 0;
        first_stamp_ = u32(stamp);
        last_stamp_ = stamp;
        relative_stamp_ = 0;
    } else {
        // Whole stamps, so that a wrap of their low words never turns time back.
        u64 since = stamp > last_stamp_ ? stamp - last_stamp_ : 0;
        relative_stamp_ += u32(since);
        last_stamp_ = stamp > last_stamp_ ? stamp : last_stamp_;
    }
    return relative_stamp_;
}

// On the engine thread, once the queue is closed: the sound kept from it goes to the node as
// one more write, which names no queue buffer.
void VeltraAudioCapturePvmi::DeliverKeptSound() {
    u32 length = kept_length_;
    kept_length_ = 0;
    MioTransferPeer* peer = peer_;
    if (!length || !peer) return;
    u32 stamp_word = RelativeStamp(kept_stamp_);
    u8* data = kept_;
    u32 sequence = sequence_;
    s32 left = kit_trap_do(
        [&] { peer->writeAsync(0, 1, data, length, sequence, &stamp_word, 0, nullptr); });
    sequence_++;
    writes_issued_++;
    release_threshold_ = writes_issued_; // it came from the closed queue
    if (left != 0) stdio_printf("Error from writeAsync %d\n", left);
}

u32 VeltraAudioCapturePvmi::capture_thread(u32 argument) {
    VeltraAudioCapturePvmi* c = word_ptr<VeltraAudioCapturePvmi>(argument);
    KernelTimer* watchdog = timer_create(aq_full_semaphore(g_queue));
    u32 last = 0;
    for (;;) {
        u32 woke = sem_wait(c->request_);
        lock_acquire(&c->state_lock_);
        bool stop = c->stop_requested_, exit = c->exit_requested_;
        lock_release(&c->state_lock_);
        if (stop && !c->queue_closed_ && !c->capture_ended_) {
            c->CloseCaptureQueue();
            c->queue_closed_ = 1;
            lock_acquire(&c->state_lock_);
            c->restarted_ = 0;
            lock_release(&c->state_lock_);
            sem_signal(c->stopped_);
            continue;
        }
        if (woke == ERR_INTERRUPTED || exit) break;
        if (is_error(last)) continue; // after a failure nothing more is captured
        c->queue_closed_ = 0;
        if (!is_error_ptr(watchdog)) timer_start(watchdog, kWatchdogTicks);
        last = aq_wait_full(g_queue);
        if (!is_error_ptr(watchdog) && timer_disarm_read(watchdog) == TIMER_FIRED) {
            last = AQ_CLOSED;
            stdio_printf("waitForAudioDataThrFunc audioQTimer expired\n");
        }
        lock_acquire(&c->state_lock_);
        stop = c->stop_requested_;
        lock_release(&c->state_lock_);
        if (stop) {
            if (is_error(last)) {
                // The pending stop is served as usual; then nothing more is captured.
                c->CloseCaptureQueue();
                c->queue_closed_ = 1;
                lock_acquire(&c->state_lock_);
                c->capture_ended_ = 1;
                c->restarted_ = 0;
                lock_release(&c->state_lock_);
                sem_signal(c->stopped_);
            }
            continue;
        }
        if (is_error(last)) {
            lock_acquire(&c->state_lock_);
            c->capture_failed_ = 1;
            c->capture_ended_ = 1;
            lock_release(&c->state_lock_);
            c->CloseCaptureQueue();
            c->queue_closed_ = 1;
            lock_acquire(&c->state_lock_);
            c->restarted_ = 0;
            lock_release(&c->state_lock_);
            sem_signal(c->stopped_);
            continue;
        }
        c->notifier_->Notify();
    }
    if (!is_error_ptr(watchdog)) timer_destroy(watchdog);
    return 0;
}

s32 VeltraAudioCapturePvmi::DeliverCapturedBuffer() {
    last_leave_ = 0;
    lock_acquire(&state_lock_);
    bool failed = capture_failed_ || capture_ended_;
    lock_release(&state_lock_);
    if (failed || state_ == MIO_ST_PAUSED) return MIO_SUCCESS;
    if (!g_queue->full_list.count) return MIO_SUCCESS;
    u64 stamp = 0;
    current_ = aq_get_full_ts(g_queue, &buffer_length_, &stamp);
    holding_ = 1;
    u32 stamp_word = RelativeStamp(stamp);
    AudioBuffer* b = current_;
    u32 length = buffer_length_, sequence = sequence_;
    MioTransferPeer* peer = peer_;
    last_leave_ =
        kit_trap_do([&] { peer->writeAsync(0, 1, b->data, length, sequence, &stamp_word, 0, b); });
    sequence_++;
    writes_issued_++;
    if (last_leave_ == 0) {
        holding_ = 0;
        sem_signal(request_);
        return MIO_SUCCESS;
    }
    if (last_leave_ == KIT_LEAVE_BUSY) {
        if (holding_) {
            aq_release(g_queue, current_);
            holding_ = 0;
        }
        state_ = CAPTURE_ST_BUSY;
        return KIT_LEAVE_BUSY;
    }
    stdio_printf("Error from writeAsync %d\n", last_leave_);
    return last_leave_;
}

s32 VeltraAudioCapturePvmi::DropCapturedBuffer() {
    if (is_error(aq_wait_full(g_queue))) return MIO_SUCCESS;
    u32 length = 0;
    AudioBuffer* b = aq_get_full(g_queue, &length);
    if (b) aq_release(g_queue, b);
    return MIO_SUCCESS;
}
