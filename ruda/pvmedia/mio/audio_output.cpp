// The audio output component on the engine thread: construction, configuration, the data path,
// the commands and the draining of consumed writes. The stream side is in audio_stream.cpp.
#include "ruda/pvmedia/mio/audio_output.h"

#include <new>

#include "kits/mediakit/kit_leave.h"
#include "ruda/pvmedia/mio/mio_kvp.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kVolumeScale = 127;

u32 take_word(const PvmiKvp& r) {
    return r.value[0];
}

} // namespace

void WriteList::push_back(WriteNode* n) {
    n->prev = head.prev;
    n->next = &head;
    head.prev->next = n;
    head.prev = n;
}

void WriteList::push_front(WriteNode* n) {
    n->next = head.next;
    n->prev = &head;
    head.next->prev = n;
    head.next = n;
}

void WriteList::unlink(WriteNode* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->next = n->prev = n;
}

VeltraAudioPlaybackPvmi::VeltraAudioPlaybackPvmi(KitAllocator* allocator)
    : MioComponent("VeltraAudioPlaybackPvmi", MioKind::Output, true, allocator) {
    free_.init();
    queued_.init();
    done_.init();
    pool_ = static_cast<WriteNode*>(
        allocator_->allocate(allocator_, AUDIO_WRITE_RECORDS * sizeof(WriteNode)));
    if (pool_)
        for (u32 i = 0; i < AUDIO_WRITE_RECORDS; i++)
            free_.push_back(new (&pool_[i]) WriteNode{});
    mon_init(&monitor_);
}

VeltraAudioPlaybackPvmi::~VeltraAudioPlaybackPvmi() {
    if (pool_) allocator_->release(allocator_, pool_);
    EndNotifier(notifier_);
    mon_destroy(&monitor_);
}

u32 VeltraAudioPlaybackPvmi::BufferBytes(u64 rate) {
    if (rate <= 8000) return 4096;
    if (rate <= 16000) return 6144;
    if (rate <= 24000) return 8192;
    if (rate <= 32000) return 10240;
    return 12288;
}

s16 VeltraAudioPlaybackPvmi::Widen8(u8 b) {
    return b < 128 ? s16(s32(b) * 258 - 32768) : s16((s32(b) - 128) * 256);
}

void VeltraAudioPlaybackPvmi::setClipDuration(u32 ms) {
    clip_bytes_ = u64(ms) * rate_ * channels_ * (bits_ / 8) / 1000;
}

// The stream calls are made outside the component's monitor: the engine calls the fill
// callback with its own monitor held, and the callback takes this one.
u16 VeltraAudioPlaybackPvmi::setVolume(u16 percent) {
    volume_ = percent;
    mon_enter(&monitor_);
    bool usable = StreamUsable();
    SndStream* s = stream_;
    mon_exit(&monitor_);
    if (!usable) return 0;
    snd_streamSetVolume(s, s32(u32(percent) * kVolumeScale / 100), false);
    return u16(u32(snd_streamGetVolume(s)) * 100 / kVolumeScale);
}

u16 VeltraAudioPlaybackPvmi::getVolume() {
    mon_enter(&monitor_);
    bool usable = StreamUsable();
    SndStream* s = stream_;
    mon_exit(&monitor_);
    return usable ? u16(u32(snd_streamGetVolume(s)) * 100 / kVolumeScale) : 0;
}

bool VeltraAudioPlaybackPvmi::setPcmFormat(u32 bits, u32 channels, u64 rate) {
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate < 2000 ||
        rate > 96000)
        return false;
    if (!stream_) {
        bits_ = bits;
        channels_ = channels;
        rate_ = rate;
        return true;
    }
    if (bits != bits_ || channels != channels_) return false;
    if (rate != rate_) {
        rate_ = rate;
        mon_enter(&monitor_);
        bool usable = StreamUsable();
        SndStream* s = stream_;
        mon_exit(&monitor_);
        if (usable) snd_streamSetRate(s, u32(rate << 16));
    }
    return true;
}

MioTransfer* VeltraAudioPlaybackPvmi::openTransfer(void* handle) {
    MioTransfer* t = MioComponent::openTransfer(handle);
    if (!t) return nullptr;
    if (!notifier_) notifier_ = StartNotifier("VeltraAudioPlaybackWriteCompleteAO");
    return notifier_ ? t : nullptr;
}

void VeltraAudioPlaybackPvmi::closeTransfer(void*, MioTransfer*) {
    EndNotifier(notifier_);
    notifier_ = nullptr;
}

// A query's Run returns to the state before it, so the query keeps that state as the
// previous one (a query right after another keeps the older one).
u32 VeltraAudioPlaybackPvmi::QueryUUID(MioUuid*, u32*) {
    if (state_ != MIO_ST_QUERY_UUID && state_ != MIO_ST_QUERY_INTERFACE) previous_ = state_;
    state_ = MIO_ST_QUERY_UUID;
    RunIfNotReady(0);
    return MIO_CMD_QUERY_UUID;
}

u32 VeltraAudioPlaybackPvmi::QueryInterface(const MioUuid& uuid, void** out) {
    *out = nullptr;
    interface_found_ = capQueryInterface(uuid, out);
    if (state_ != MIO_ST_QUERY_UUID && state_ != MIO_ST_QUERY_INTERFACE) previous_ = state_;
    state_ = MIO_ST_QUERY_INTERFACE;
    RunIfNotReady(0);
    return MIO_CMD_QUERY_INTERFACE;
}

bool VeltraAudioPlaybackPvmi::capQueryInterface(const MioUuid& uuid, void** out) {
    if (uuid == MIO_CLOCK_EXTENSION_UUID)
        *out = ClockExtension();
    else if (uuid == MIO_CAP_CONFIG_UUID)
        *out = CapConfig();
    else {
        *out = nullptr;
        return false;
    }
    references_++;
    return true;
}

u32 VeltraAudioPlaybackPvmi::Command(u32 requested) {
    if (requested == MIO_ST_START_REQUESTED) start_reported_ = 0;
    if (requested == MIO_ST_PAUSE_REQUESTED && pause_delay_)
        sleep_ticks(ticks_from_ms(pause_delay_));
    u32 id = MioComponent::Command(requested);
    current_id_ = id;
    return id;
}

u32 VeltraAudioPlaybackPvmi::CancelCommand(u32 id) {
    if (id != current_id_) kit_leave(KIT_LEAVE_NOT_PENDING);
    static const u32 kRequires[] = {MIO_ST_INIT_REQUESTED,
                                    MIO_ST_START_REQUESTED,
                                    MIO_ST_PAUSE_REQUESTED,
                                    MIO_ST_FLUSH_REQUESTED,
                                    0,
                                    MIO_ST_STOP_REQUESTED};
    u32 n = id - MIO_COMMAND_BASE;
    if (n == 4 || n > 5) kit_leave(KIT_LEAVE_NOT_CANCELLABLE);
    if (state_ != kRequires[n]) kit_leave(KIT_LEAVE_NOT_PENDING);
    cancel_one_ = 1; // the Run already scheduled for the command reports it
    return MIO_CMD_CANCEL;
}

u32 VeltraAudioPlaybackPvmi::CancelAllCommands() {
    if (current_id_ == 0) kit_leave(KIT_LEAVE_NOT_PENDING);
    cancel_all_ = 1;
    CancelCommand(current_id_);
    return MIO_CMD_CANCEL_ALL;
}

void VeltraAudioPlaybackPvmi::setParametersSync(void*, PvmiKvp* records, s32 count,
                                                PvmiKvp** failed) {
    for (s32 i = 0; i < count; i++) {
        PvmiKvp& r = records[i];
        const char* key = word_ptr<const char>(r.key);
        if (kit_mime_compare(key, "x-pvmf/audio/render/sampling_rate") == 1) {
            if (KvpClass(key) != 9) continue;
            u32 v = take_word(r);
            if (v >= 2000 && v <= 96000) rate_ = v;
            rate_set_ = 1;
        } else if (kit_mime_compare(key, "x-pvmf/audio/render/channels") == 1) {
            u32 v = take_word(r);
            if (v == 1 || v == 2) channels_ = v;
            channels_set_ = 1;
        } else if (kit_mime_compare(key, "x-pvmf/audio/render/media_format") == 1) {
            const char* text = word_ptr<const char>(take_word(r));
            if (text && kit_mime_compare(text, "X-PCM8") == 0)
                bits_ = 8;
            else if (text && kit_mime_compare(text, "X-PCM16") == 0)
                bits_ = 16;
            else if (failed)
                *failed = &r;
            format_set_ = 1;
        }
    }
    if (rate_set_ && channels_set_ && format_set_) {
        if (state_ == AUDIO_ST_INCOMPLETE) state_ = MIO_ST_INITIALISED;
        if (previous_ == AUDIO_ST_INCOMPLETE) previous_ = MIO_ST_INITIALISED;
    }
    if (has_data_ && start_pending_) {
        state_ = MIO_ST_START_REQUESTED;
        RunIfNotReady(0);
    }
}

u32 VeltraAudioPlaybackPvmi::writeAsync(u8 format_type, u32 format_index, const u8* data,
                                        u32 length, u32, const u32* timestamp, u32, void*) {
    u32 id = ptr_word(data) & 0x7FFFFFFFu;
    bool end = format_type == 3 && format_index == 3;
    lock_acquire(&free_lock_);
    WriteNode* n = free_.first();
    if (!n || (!accepting_ && !end)) {
        lock_release(&free_lock_);
        busy_ = 1;
        kit_leave(KIT_LEAVE_BUSY);
    }
    WriteList::unlink(n);
    lock_release(&free_lock_);
    n->format_type = format_type;
    n->format_index = format_index;
    n->read = data;
    n->data = data;
    n->remaining = end ? 0 : length;
    n->command_id = id;
    n->timestamp = timestamp ? *timestamp : 0;
    lock_acquire(&queue_lock_);
    queued_.push_back(n);
    queued_bytes_ += n->remaining;
    lock_release(&queue_lock_);
    if (awaiting_first_data_) {
        awaiting_first_data_ = 0;
        has_data_ = 1;
        if (start_pending_ && state_ != AUDIO_ST_INCOMPLETE && accepting_)
            state_ = MIO_ST_START_REQUESTED;
    }
    run_marker_ = 8;
    RunIfNotReady(0);
    return id;
}

s32 VeltraAudioPlaybackPvmi::clockSet(void* clock) {
    if (!clock) kit_leave(KIT_LEAVE_NOT_SUPPORTED);
    clock_ = static_cast<KitClock*>(clock);
    return MIO_SUCCESS;
}

void VeltraAudioPlaybackPvmi::clockStarted() {
    accepting_ = 1;
    if (peer_) peer_->statusUpdate(1);
}

void VeltraAudioPlaybackPvmi::clockStopped() {
    accepting_ = 0;
    if (peer_) peer_->statusUpdate(1);
}

void VeltraAudioPlaybackPvmi::ReportCommand(u32 id, s32 status) {
    Report(id, status);
    current_id_ = 0;
}

// Every queued write goes back to the node; the queue and, inside it, the free list are held.
void VeltraAudioPlaybackPvmi::DiscardQueued() {
    lock_acquire(&queue_lock_);
    lock_acquire(&free_lock_);
    while (WriteNode* n = queued_.first()) {
        WriteList::unlink(n);
        if (peer_) peer_->writeComplete(MIO_SUCCESS, n->command_id, const_cast<u8*>(n->data));
        queued_bytes_ = queued_bytes_ > n->remaining ? queued_bytes_ - n->remaining : 0;
        free_.push_back(n);
    }
    lock_release(&free_lock_);
    lock_release(&queue_lock_);
    awaiting_first_data_ = 1;
    has_data_ = 0;
}

void VeltraAudioPlaybackPvmi::Run() {
    u32 requested = state_;
    u32 id = CommandId(requested);
    bool reported_cancel = false;
    if (id && cancel_one_) {
        state_ = previous_;
        ReportCommand(id, MIO_CANCELLED);
        reported_cancel = true;
    } else if (id) {
        switch (requested) {
        case MIO_ST_INIT_REQUESTED:
            state_ =
                rate_set_ && channels_set_ ? u32(MIO_ST_INITIALISED) : u32(AUDIO_ST_INCOMPLETE);
            ReportCommand(id, MIO_SUCCESS);
            break;
        case MIO_ST_START_REQUESTED: {
            s32 status = MIO_SUCCESS;
            if (previous_ == AUDIO_ST_INCOMPLETE) {
                start_pending_ = 1;
                state_ = AUDIO_ST_INCOMPLETE;
            } else if (has_data_) {
                start_pending_ = 0;
                state_ = AUDIO_ST_STARTING;
                status = StartOutput();
                state_ = status == MIO_SUCCESS ? AUDIO_ST_STARTED : previous_;
            }
            if (!start_reported_) {
                start_reported_ = 1;
                ReportCommand(id, status);
            }
            break;
        }
        case MIO_ST_PAUSE_REQUESTED: {
            state_ = AUDIO_ST_PAUSING;
            s32 status = StreamPause();
            state_ = MIO_ST_PAUSED;
            ReportCommand(id, status);
            break;
        }
        case MIO_ST_FLUSH_REQUESTED:
            state_ = AUDIO_ST_FLUSHING;
            state_ = MIO_ST_FLUSHED;
            ReportCommand(id, MIO_SUCCESS);
            break;
        case MIO_ST_DISCARD_REQUESTED:
            DiscardQueued();
            state_ = previous_;
            ReportCommand(id, MIO_SUCCESS);
            break;
        case MIO_ST_STOP_REQUESTED: {
            if (clock_) kit_clock_stop(clock_);
            state_ = AUDIO_ST_STOPPING;
            s32 status = StreamStop();
            state_ = MIO_ST_STOPPED;
            awaiting_first_data_ = 1;
            has_data_ = 0;
            ReportCommand(id, status);
            break;
        }
        default:
            break;
        }
    } else if (requested == MIO_ST_QUERY_UUID) {
        state_ = previous_;
        Report(MIO_CMD_QUERY_UUID, MIO_SUCCESS);
    } else if (requested == MIO_ST_QUERY_INTERFACE) {
        state_ = previous_;
        Report(MIO_CMD_QUERY_INTERFACE, interface_found_ ? MIO_SUCCESS : MIO_FAILURE);
    }
    if (requested != MIO_ST_STOP_REQUESTED && run_marker_ == 8) run_marker_ = 0;
    // The cancellation's own report follows the cancelled command's, a cancelled Stop's too.
    if (cancel_one_ && reported_cancel) {
        if (cancel_all_) {
            cancel_all_ = 0;
            Report(MIO_CMD_CANCEL_ALL, MIO_SUCCESS);
        } else {
            Report(MIO_CMD_CANCEL, MIO_SUCCESS);
        }
        state_ = previous_;
        cancel_one_ = 0;
    }
}

void VeltraAudioPlaybackPvmi::NotifierRun(MioNotifier*) {
    DrainCompletedWrites();
}

void VeltraAudioPlaybackPvmi::DrainCompletedWrites() {
    for (;;) {
        lock_acquire(&done_lock_);
        WriteNode* n = done_.first();
        if (n) WriteList::unlink(n);
        lock_release(&done_lock_);
        if (!n) break;
        if (peer_) peer_->writeComplete(MIO_SUCCESS, n->command_id, const_cast<u8*>(n->data));
        lock_acquire(&free_lock_);
        free_.push_back(n);
        lock_release(&free_lock_);
    }
    if (clock_) {
        position_ = OutputPositionUs();
        kit_clock_read(clock_, &clock_time_, &timebase_time_);
        kit_clock_adjust(clock_, clock_time_, timebase_time_, position_);
    }
    if (busy_ && peer_) peer_->statusUpdate(1);
    run_marker_ = 8;
}
