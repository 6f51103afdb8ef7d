// The audio output component's stream: creation, start, pause, resume and stop with their waits
// for the engine's messages, the fill callback on the sound engine's output thread, and the
// output position.
//
// Lock order: the engine calls the callback with its mixer monitor held, and the callback takes
// the component's monitor; so the engine thread never calls the engine while it holds the
// component's monitor. It changes the stream state under the monitor, leaves it for the call,
// and waits under it again (a message that came in between has already changed the state).
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/pvmedia/mio/audio_output.h"

namespace {

constexpr u32 kStreamBits = 16;

} // namespace

bool VeltraAudioPlaybackPvmi::StreamUsable() {
    return stream_state_ != STREAM_NONE && stream_state_ != STREAM_STOPPING;
}

// Under the monitor: waits while the stream state is `state`; -1 when a wait fails.
s32 VeltraAudioPlaybackPvmi::WaitWhile(u32 state) {
    while (stream_state_ == state)
        if (mon_wait(&monitor_, -1) != 0) return MIO_FAILURE;
    return MIO_SUCCESS;
}

s32 VeltraAudioPlaybackPvmi::CreateOutputStream() {
    u32 bytes = BufferBytes(rate_);
    if (clip_bytes_ < bytes) pause_delay_ = AUDIO_SHORT_CLIP_PAUSE_MS;
    SndStream* s = snd_streamCreate(ptr_word(this), ptr_word(this), StreamCallback, bytes,
                                    u32(rate_ << 16), kStreamBits, channels_);
    if (!s) return MIO_FAILURE;
    mon_enter(&monitor_);
    stream_ = s;
    mon_exit(&monitor_);
    if (snd_streamCreateResult(s) != 0) return MIO_FAILURE;
    snd_streamSetVolume(s, s32(u32(volume_) * 127 / 100), false);
    volume_ = u16(u32(snd_streamGetVolume(s)) * 100 / 127);
    mon_enter(&monitor_);
    stream_state_ = STREAM_CREATED;
    mon_exit(&monitor_);
    return MIO_SUCCESS;
}

s32 VeltraAudioPlaybackPvmi::StartOutput() {
    clock_time_ = timebase_time_ = position_ = 0;
    if (!stream_ && CreateOutputStream() != MIO_SUCCESS) return MIO_FAILURE;
    if (clock_) kit_clock_start(clock_);
    switch (stream_state_) {
    case STREAM_CREATED:
        return StreamStart();
    case STREAM_PAUSED:
        return StreamResume();
    default:
        return MIO_FAILURE;
    }
}

s32 VeltraAudioPlaybackPvmi::StreamStart() {
    mon_enter(&monitor_);
    SndStream* s = stream_;
    stream_state_ = STREAM_STARTING;
    mon_exit(&monitor_);
    if (snd_streamStart(s) != 0) {
        mon_enter(&monitor_);
        stream_state_ = STREAM_CREATED;
        mon_exit(&monitor_);
        StreamStop();
        return MIO_FAILURE;
    }
    mon_enter(&monitor_);
    s32 r = WaitWhile(STREAM_STARTING);
    mon_exit(&monitor_);
    return r;
}

s32 VeltraAudioPlaybackPvmi::StreamStop() {
    mon_enter(&monitor_);
    u32 st = stream_state_;
    if (st != STREAM_CREATED && st != STREAM_PLAYING && st != STREAM_PAUSED) {
        mon_exit(&monitor_);
        return MIO_SUCCESS;
    }
    SndStream* s = stream_;
    stream_state_ = STREAM_STOPPING;
    mon_exit(&monitor_);
    snd_streamStop(0, s);
    mon_enter(&monitor_);
    s32 r = WaitWhile(STREAM_STOPPING);
    mon_exit(&monitor_);
    return r;
}

s32 VeltraAudioPlaybackPvmi::StreamPause() {
    mon_enter(&monitor_);
    u32 st = stream_state_;
    if (st != STREAM_PLAYING && st != STREAM_CREATED) {
        mon_exit(&monitor_);
        return MIO_SUCCESS;
    }
    SndStream* s = stream_;
    stream_state_ = STREAM_PAUSING;
    mon_exit(&monitor_);
    snd_streamPause(s);
    mon_enter(&monitor_);
    s32 r = WaitWhile(STREAM_PAUSING);
    mon_exit(&monitor_);
    return r;
}

s32 VeltraAudioPlaybackPvmi::StreamResume() {
    mon_enter(&monitor_);
    if (stream_state_ != STREAM_PAUSED) {
        mon_exit(&monitor_);
        return MIO_FAILURE;
    }
    SndStream* s = stream_;
    stream_state_ = STREAM_STARTING;
    mon_exit(&monitor_);
    snd_streamResume(s);
    mon_enter(&monitor_);
    s32 r = WaitWhile(STREAM_STARTING);
    mon_exit(&monitor_);
    return r;
}

u64 VeltraAudioPlaybackPvmi::OutputPositionUs() {
    if (!stream_) return 0;
    mon_enter(&monitor_);
    bool usable = StreamUsable();
    SndStream* s = stream_;
    mon_exit(&monitor_);
    u64 played = 0;
    if (usable) {
        snd_updateOutputClock();
        played = snd_streamPlayedFrames(s) & 0xFFFFFFFFu;
    }
    return 1000000 * (played - segment_base_ + earlier_frames_) / rate_;
}

void VeltraAudioPlaybackPvmi::SetStreamState(u32 state, bool unless_stopping) {
    mon_enter(&monitor_);
    if (!unless_stopping || stream_state_ != STREAM_STOPPING) {
        stream_state_ = state;
        mon_notify(&monitor_, 1);
    }
    mon_exit(&monitor_);
}

s32 VeltraAudioPlaybackPvmi::StreamCallback(u32, s32 message, SndStreamInfo* info) {
    auto* self = word_ptr<VeltraAudioPlaybackPvmi>(info->user);
    u32 frame_bytes = u32(info->bits) * info->channels / 8;
    switch (message) {
    case SND_STREAM_CREATE:
        info->data = snd_alloc(info->length * frame_bytes);
        return info->data ? 0 : 2;
    case SND_STREAM_DESTROY:
        self->Released(info);
        return 0;
    case SND_STREAM_DATA:
        return self->Fill(info);
    case SND_STREAM_AUDIBLE:
        self->SetStreamState(STREAM_PLAYING);
        return 0;
    case SND_STREAM_SILENT:
        self->SetStreamState(STREAM_PAUSED, true);
        return 0;
    case SND_STREAM_RANGE:
    case SND_STREAM_ENDED:
    case SND_STREAM_DRY:
        return 0;
    default:
        return kSndStreamUnsupported;
    }
}

void VeltraAudioPlaybackPvmi::Released(SndStreamInfo* info) {
    snd_free(info->data);
    stream_ = nullptr;
    if (stream_state_ != STREAM_NONE)
        SetStreamState(STREAM_NONE);
    else
        stream_state_ = STREAM_NONE;
}

// Nothing to give: a leftover shorter than one input frame in front of an end of data is
// dropped (it can never be played), then an end-of-data write at the head completes.
void VeltraAudioPlaybackPvmi::SilenceTail() {
    if (end_reached_) return;
    bool done = false;
    u32 frame = InputFrameBytes();
    lock_acquire(&queue_lock_);
    for (;;) {
        WriteNode* n = queued_.first();
        if (!n) break;
        bool end = n->format_type == 3 && n->format_index == 3;
        if (!end) {
            WriteNode* after = n->next;
            bool end_next =
                after != &queued_.head && after->format_type == 3 && after->format_index == 3;
            if (!(end_next && n->remaining < frame && queued_bytes_ < frame)) break;
            queued_bytes_ -= n->remaining;
        } else {
            end_reached_ = 1;
        }
        WriteList::unlink(n);
        lock_acquire(&done_lock_);
        done_.push_back(n);
        lock_release(&done_lock_);
        done = true;
        if (end) break;
    }
    lock_release(&queue_lock_);
    if (done && notifier_) notifier_->Notify();
}

s32 VeltraAudioPlaybackPvmi::Fill(SndStreamInfo* info) {
    u32 out_frame = u32(info->bits) * info->channels / 8;
    u32 requested = info->length * out_frame;
    u32 in_frame = InputFrameBytes();
    bool wide = bits_ == 8;
    lock_acquire(&queue_lock_);
    u32 available = queued_bytes_;
    lock_release(&queue_lock_);
    if (wide && available > requested / 2) available = requested / 2;
    // Only whole input frames are given: a write that ends inside a frame keeps its part for
    // the next one.
    available -= available % in_frame;
    u32 state = state_;
    u8* out = static_cast<u8*>(info->data);
    if (!has_data_ || available == 0 || state == MIO_ST_START_REQUESTED ||
        state == MIO_ST_PAUSE_REQUESTED || state == MIO_ST_STOP_REQUESTED) {
        memset(out, 0, requested);
        SilenceTail();
        return 0;
    }
    if (end_reached_) {
        end_reached_ = 0;
        earlier_frames_ += segment_frames_;
        segment_frames_ = 0;
        mon_enter(&monitor_);
        if (StreamUsable()) {
            snd_updateOutputClock();
            segment_base_ = snd_streamPlayedFrames(stream_) & 0xFFFFFFFFu;
        }
        mon_exit(&monitor_);
    }
    u32 give = available < requested ? available : requested;
    u32 frames = give / in_frame;
    segment_frames_ += frames;
    info->length = frames;
    bool completed = false;
    u32 consumed = 0;
    while (give) {
        lock_acquire(&queue_lock_);
        WriteNode* n = queued_.first();
        if (n) WriteList::unlink(n);
        lock_release(&queue_lock_);
        if (!n) { // the queue was discarded meanwhile
            memset(static_cast<u8*>(info->data), 0, requested);
            break;
        }
        u32 take = n->remaining < give ? n->remaining : give;
        if (wide) {
            auto* o = reinterpret_cast<s16*>(out);
            for (u32 i = 0; i < take; i++)
                o[i] = Widen8(n->read[i]);
            out += take * 2;
        } else {
            memcpy(out, n->read, take);
            out += take;
        }
        give -= take;
        consumed += take;
        if (take < n->remaining) {
            n->read += take;
            n->remaining -= take;
            lock_acquire(&queue_lock_);
            queued_.push_front(n);
            lock_release(&queue_lock_);
        } else {
            n->read += take;
            n->remaining = 0;
            lock_acquire(&done_lock_);
            done_.push_back(n);
            lock_release(&done_lock_);
            completed = true;
        }
    }
    lock_acquire(&queue_lock_);
    queued_bytes_ = queued_bytes_ > consumed ? queued_bytes_ - consumed : 0;
    lock_release(&queue_lock_);
    if (completed && notifier_) notifier_->Notify();
    return 0;
}
