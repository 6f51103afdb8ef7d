// The sequencer: once a slice it delivers the timed events that are due and steps every playing
// song through its tracks; the same stepping runs silently for the instruments' pre-scan, the
// duration and seeking.
#include <cstdint>
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/lock.h"
#include "sound/snd_hooks.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_util.h"

namespace {

// Silent runs stop after this many slices (over three hours of song).
constexpr u32 kScanLimit = 1u << 20;
constexpr u32 kEventBytes = 12;

u32 g_dropped_events;
LockWord g_queue_lock;

bool starts_with(const u8* p, u32 n, const char* text) {
    u32 k = u32(strlen(text));
    if (n < k) return false;
    for (u32 i = 0; i < k; i++) {
        u8 c = p[i];
        if (c >= 'A' && c <= 'Z') c = u8(c - 'A' + 'a');
        if (c != u8(text[i])) return false;
    }
    return true;
}

// A marker's loop start or loop end; true when a jump back to the loop start is asked for.
bool loop_marker(SndSong* s, const u8* p, u32 n) {
    if (n <= 6) return false;
    if (!starts_with(p, n, "loopstart")) {
        if (n == 7 && starts_with(p, n, "loopend")) {
            if (s->loop_marker_count <= 99) s->loop_marker_count--;
            return s->loop_marker_count != 0 && s->loop_marker_seen;
        }
        return false;
    }
    if (s->loop_marker_seen) return false;
    u32 count = 255;
    if (n > 10 && p[9] == '=') {
        count = 0;
        for (u32 i = 10; i < n && p[i] >= '0' && p[i] <= '9' && count < 1000; i++)
            count = count * 10 + (p[i] - '0');
        if (count > 255) count = 255;
    }
    s->loop_marker_count = u8(count);
    s->loop_marker_seen = 1;
    for (SndTrack& t : s->tracks) {
        t.marker_read = t.position;
        t.marker_delta = u32(t.delta);
        t.marker_active = t.active;
    }
    s->marker_ticks = s->position_ticks;
    s->marker_us = s->position_us;
    return false;
}

// A playing song's events go through its handler chain, the others' straight to the synthesiser.
void deliver(SndSong* s, s32 channel, s32 track, u8 status, u8 a, u8 b) {
    if (s->mode == kSndSongPlaying) {
        snd_deliverToHandlers(s, channel, track, status, a, b);
        return;
    }
    switch (status & 0xF0) {
    case 0x80:
        snd_noteOff(s, channel, track, a, b);
        break;
    case 0x90:
        snd_noteOn(s, channel, track, a, b);
        break;
    case 0xB0:
        snd_controller(s, channel, track, a, b);
        break;
    case 0xC0:
        snd_programChange(s, channel, track, a);
        break;
    case 0xE0:
        snd_pitchBend(s, channel, track, b, a);
        break;
    default:
        break;
    }
}

// Reads one event of the track at *p (below end); false when the track has ended (end of
// track, or an event cut by the chunk's end).
bool read_event(SndSong* s, SndTrack& t, s32 track, const u8** p, const u8* end, bool* jump) {
    const u8* q = *p;
    if (q >= end) return false;
    u8 status = *q;
    if (status == 0xFF) {
        if (end - q < 2) return false;
        u8 type = q[1];
        q += 2;
        u32 n = 0;
        if (!snd_readVarLength(&q, end, &n) || n > u32(end - q)) return false;
        if (type == 2 && !s->rights_text) s->rights_text = ptr_word(q), s->rights_length = n;
        if (type == 3 && !s->name_text) s->name_text = ptr_word(q), s->name_length = n;
        bool text_like = type == 1 || type == 2 || type == 3 || (type >= 5 && type <= 7);
        if (text_like && s->mode == kSndSongPlaying && s->meta_callback)
            s->meta_callback(s, s->meta_user, type, q, n, track);
        if (type == 6 && s->mode == kSndSongPlaying && loop_marker(s, q, n)) *jump = true;
        if (type == 0x2F) {
            *p = q + n;
            return false;
        }
        if (type == 0x51 && n >= 3) snd_setSongTempo(s, u32(q[0]) << 16 | u32(q[1]) << 8 | q[2]);
        if (type == 0x58 && n >= 2) s->time_numerator = q[0], s->time_denominator = q[1];
        if (type == 0x7F && s->mode == kSndSongPrescan && n >= 3 && q[0] == 0 && q[1] == 1 &&
            q[2] == 0x0D)
            snd_readEmbeddedResources(s, q + 3, n - 3);
        *p = q + n;
        return true;
    }
    if (status >= 0x80) {
        t.running = status;
        q++;
    } else {
        status = t.running;
        if (!status) return false; // data without a status
    }
    if (status >= 0xF0) {
        u32 n = 0;
        if (!snd_readVarLength(&q, end, &n) || n > u32(end - q)) return false;
        *p = q + n;
        return true;
    }
    u32 bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (u32(end - q) < bytes) return false;
    u8 a = q[0] & 0x7F, b = bytes == 2 ? q[1] & 0x7F : 0;
    *p = q + bytes;
    deliver(s, status & 0x0F, track, status, a, b);
    if ((status & 0xF0) == 0xB0 && s->mode == kSndSongPlaying && s->controllers)
        if (SndSongController c = s->controllers->callback[a])
            c(s, s->controllers->user[a], status & 0x0F, track, a, b);
    return true;
}

void step_track(SndSong* s, SndTrack& t, s32 index, bool* jump) {
    const u8* p = word_ptr<const u8>(t.position);
    const u8* end = word_ptr<const u8>(t.start) + t.length;
    if (t.active == 1) {
        t.active = 2;
    } else {
        // A song's tempo can make one step longer than any delta: the subtraction saturates.
        s64 delta = s64(t.delta) - s64(s->step_now);
        t.delta = delta < INT32_MIN ? INT32_MIN : s32(delta);
        while (t.delta < 0) {
            if (!read_event(s, t, index, &p, end, jump)) {
                t.active = 0;
                break;
            }
            if (t.active == 0) break;
            u32 n = 0;
            if (!snd_readVarLength(&p, end, &n)) {
                t.active = 0;
                break;
            }
            t.delta += s32(n > 0xFFFFF ? 0xFFFFF : n) * 64;
            t.ticks += n;
        }
        t.position = ptr_word(p);
        return;
    }
    u32 n = 0;
    if (!snd_readVarLength(&p, end, &n)) {
        t.active = 0;
    } else {
        t.delta += s32(n > 0xFFFFF ? 0xFFFFF : n) * 64;
        t.ticks += n;
    }
    t.position = ptr_word(p);
}

bool any_track_active(const SndSong* s) {
    for (const SndTrack& t : s->tracks)
        if (t.position && t.active) return true;
    return false;
}

// Runs the song silently in `mode` from its start until `stop` says so or its tracks end.
template <typename Stop> s32 silent_run(SndSong* s, u8 mode, Stop stop) {
    u8 was = s->mode;
    s->mode = mode;
    s32 r = snd_parseMidiFile(s);
    if (r == SND_OK) {
        s->tracks_active = 1;
        for (u32 i = 0; i < kScanLimit && s->tracks_active && !stop(); i++)
            snd_stepSong(s);
    }
    s->mode = was;
    snd_recomputeTickStep(s);
    return r;
}

} // namespace

s32 snd_stepSong(SndSong* s) {
    if (!s) return SND_NULL_SONG;
    s->tick_carry += s->tick_fraction;
    s->step_now = s->tick_step + (s->tick_carry >> 16);
    s->tick_carry &= 0xFFFF;
    s->position_ticks += s->step_now;
    s->position_us += kSndSliceMicros;
    s->in_step = 1;
    s->tracks_active = 0;
    bool jump = false;
    for (u32 i = 0; i < kSndTracks; i++) {
        SndTrack& t = s->tracks[i];
        if (!t.position || !t.active) continue;
        s->tracks_active = 1;
        step_track(s, t, s32(i), &jump);
    }
    if (jump) {
        for (SndTrack& t : s->tracks) {
            t.position = t.marker_read;
            t.delta = s32(t.marker_delta);
            t.active = t.marker_active;
        }
        s->position_ticks = s->marker_ticks - s->step_now;
        s->position_us = s->marker_us - kSndSliceMicros;
        snd_killSongNotes(s);
        s->tracks_active = 1;
    }
    if (s->mode == kSndSongPlaying && s->position_callback)
        s->position_callback(s, s->position_user, s->position_us, s->position_ticks / 64);
    // A live song has no tracks to end: it plays until it is stopped.
    if (s->mode == kSndSongPlaying && s->midi_data && !jump && !any_track_active(s) &&
        !s->finished) {
        bool loop;
        if (s->loop_limit) {
            if (s->loop_counter < s->loop_limit) {
                loop = true;
                s->loop_counter++;
            } else {
                s->loop_counter = 0;
                loop = s->loop_flag;
                if (!loop) s->loop_limit = 0;
            }
        } else {
            loop = s->loop_flag;
        }
        if (loop && snd_parseMidiFile(s) == SND_OK) {
            s->tracks_active = 1;
        } else {
            s->finished = 1;
            SndSongDone done = s->done;
            s->done = nullptr;
            if (done) done(s, 0);
        }
    }
    s->in_step = 0;
    return SND_OK;
}

// --- The engine's MIDI step and the timed events
// ---------------------------------------------------

void snd_sequencerStep(u32) {
    SndMixer* m = snd_mixer;
    if (!m || m->holding) return;
    for (u32 slot = 0; slot < kSndSongSlots; slot++) {
        SndSong* s = word_ptr<SndSong>(m->songs[slot]);
        if (!s || s->mode != kSndSongPlaying) continue;
        while (m->event_hold == 0 && m->event_head != m->event_tail) {
            const u8* e = m->events + m->event_tail * kEventBytes;
            u32 time;
            memcpy(&time, e + 4, 4);
            if (s32(m->engine_time - time) < 1) break;
            u32 song_word;
            memcpy(&song_word, e, 4);
            u8 ev[4];
            memcpy(ev, e + 8, 4);
            m->event_tail = (m->event_tail + 1) % kSndEventQueue;
            SndSong* target = song_word ? word_ptr<SndSong>(song_word) : s;
            bool live = false;
            for (u32 w : m->songs)
                live |= w == ptr_word(target);
            if (live) deliver(target, ev[0], -1, ev[1], ev[2], ev[3]);
        }
        if (s->paused) continue;
        if (snd_fadeStep(s)) continue;
        if (word_ptr<SndSong>(m->songs[slot]) == s) snd_stepSong(s);
    }
}

void snd_emptyEventQueue() {
    if (snd_mixer) snd_mixer->event_head = snd_mixer->event_tail = 0;
}

bool snd_queueEvent(SndSong* song, u32 time, s32 channel, s32 status, s32 a, s32 b) {
    SndMixer* m = snd_mixer;
    if (!m || channel < 0 || channel >= s32(kSndChannels)) return false;
    u8 st = u8(status & 0xF0);
    if (st != 0x80 && st != 0x90 && st != 0xB0 && st != 0xC0 && st != 0xE0) return false;
    lock_acquire(&g_queue_lock);
    u32 next = (m->event_head + 1) % kSndEventQueue;
    bool ok = next != m->event_tail;
    if (ok) {
        if (time == 0) time = m->engine_time;
        u8* e = m->events + m->event_head * kEventBytes;
        u32 w = ptr_word(song);
        memcpy(e, &w, 4);
        memcpy(e + 4, &time, 4);
        e[8] = u8(channel);
        e[9] = st;
        e[10] = u8(a & 0x7F);
        e[11] = u8(b & 0x7F);
        m->event_head = next;
    } else {
        g_dropped_events++;
    }
    lock_release(&g_queue_lock);
    return ok;
}

void snd_dropQueuedEvents(SndSong* song) {
    SndMixer* m = snd_mixer;
    if (!m || !song) return;
    lock_acquire(&g_queue_lock);
    for (u32 i = m->event_tail; i != m->event_head; i = (i + 1) % kSndEventQueue) {
        u8* e = m->events + i * kEventBytes;
        u32 w;
        memcpy(&w, e, 4);
        if (w == ptr_word(song)) e[9] = 0; // a status the delivery drops
    }
    lock_release(&g_queue_lock);
}

void snd_holdEventQueue() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    lock_acquire(&g_queue_lock);
    if (m->event_hold < 255) m->event_hold++;
    lock_release(&g_queue_lock);
}

void snd_releaseEventQueue() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    lock_acquire(&g_queue_lock);
    if (m->event_hold) m->event_hold--;
    lock_release(&g_queue_lock);
}

void snd_resetEventQueue() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    lock_acquire(&g_queue_lock);
    m->event_head = m->event_tail = 0;
    m->event_hold = 0;
    lock_release(&g_queue_lock);
}

u32 snd_droppedEvents() {
    return g_dropped_events;
}

void snd_sendEvent(SndSong* s, s32 channel, s32 status, s32 a, s32 b) {
    if (!s || channel < 0 || channel >= s32(kSndChannels)) return;
    deliver(s, channel, -1, u8(status), u8(a & 0x7F), u8(b & 0x7F));
}

// --- Silent runs
// -----------------------------------------------------------------------------------

s32 snd_prescanSong(SndSong* s) {
    s->notes_sounding = s->notes_held = 0;
    return silent_run(s, kSndSongPrescan, [] { return false; });
}

namespace {

// A private copy of the song for a silent run: it shares the song's data and instruments (a
// silent run loads and frees none, and touches no voice of the song) but makes no callback.
SndSong* scan_copy(const SndSong* s) {
    auto* c = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    if (!c) return nullptr;
    memcpy(c, s, sizeof *c);
    c->done = nullptr;
    c->position_callback = nullptr;
    c->meta_callback = nullptr;
    c->controllers = nullptr;
    c->fading = 0;
    c->loop_flag = 0;
    c->loop_limit = 0;
    c->loop_counter = 0;
    return c;
}

// The copy's run over the whole song: the longest track's ticks and the position reached.
s32 measure(SndSong* s, u32* ticks, u32* micros) {
    *ticks = *micros = 0;
    SndSong* c = scan_copy(s);
    if (!c) return SND_DEVICE_ERROR;
    s32 r = silent_run(c, kSndSongSilent, [] { return false; });
    for (const SndTrack& t : c->tracks)
        if (t.start && t.ticks > *ticks) *ticks = t.ticks;
    *micros = c->position_us;
    snd_free(c);
    return r;
}

// Runs a copy until `passed` says it reached the target; then the copy's MIDI state (tracks,
// channels, tempo, position) replaces the song's, which keeps its own callbacks, settings and
// play state. A target beyond the song's end leaves the song where it was, paused.
template <typename Passed> s32 seek(SndSong* s, bool resume_if_paused, Passed passed) {
    SndSong* c = scan_copy(s);
    if (!c) return SND_DEVICE_ERROR;
    bool was_paused = s->paused;
    snd_pauseSong(s);
    s32 r = silent_run(c, kSndSongSilent, [&] { return passed(c); });
    if (r == SND_OK && passed(c)) {
        // The song's own fields, kept across the copy (the record is too big for a stack).
        struct Keep {
            u8 mode, finished, in_step, fading, loop_flag;
            SndSongDone done;
            SndSongPosition position_callback;
            u32 position_user;
            SndSongMeta meta_callback;
            u32 meta_user;
            SndControllerTable* controllers;
            s32 fade_volume;
            u32 loop_limit, loop_counter;
        } keep = {s->mode,          s->finished,    s->in_step,           s->fading,
                  s->loop_flag,     s->done,        s->position_callback, s->position_user,
                  s->meta_callback, s->meta_user,   s->controllers,       s->fade_volume,
                  s->loop_limit,    s->loop_counter};
        memcpy(s, c, sizeof *s);
        s->mode = keep.mode;
        s->finished = keep.finished;
        s->in_step = keep.in_step;
        s->done = keep.done;
        s->position_callback = keep.position_callback;
        s->position_user = keep.position_user;
        s->meta_callback = keep.meta_callback;
        s->meta_user = keep.meta_user;
        s->controllers = keep.controllers;
        s->fading = keep.fading;
        s->fade_volume = keep.fade_volume;
        s->loop_flag = keep.loop_flag;
        s->loop_limit = keep.loop_limit;
        s->loop_counter = keep.loop_counter;
        s->tracks_active = 1;
        s->paused = 1;
        if (!was_paused || resume_if_paused) snd_resumeSong(s);
    } else if (r == SND_OK) {
        r = SND_BAD_PARAMETER;
    }
    snd_free(c);
    return r;
}

} // namespace

u32 snd_songDurationTicks(SndSong* s, s32* error) {
    if (!s) {
        if (error) *error = SND_NULL_SONG;
        return 0;
    }
    u32 ticks, micros;
    s32 r = measure(s, &ticks, &micros);
    if (error) *error = r;
    return r == SND_OK ? ticks : 0;
}

// The step that reads an event lies one to two slices after its time (the first step only
// reads the first delta, and the step ending the run reads nothing).
u32 snd_songDurationMicroseconds(SndSong* s, s32* error) {
    if (!s) {
        if (error) *error = SND_NULL_SONG;
        return 0;
    }
    u32 ticks, micros;
    s32 r = measure(s, &ticks, &micros);
    if (error) *error = r;
    if (r != SND_OK || micros < 2 * kSndSliceMicros) return 0;
    return micros - 2 * kSndSliceMicros;
}

s32 snd_seekSongMicroseconds(SndSong* s, u32 micros) {
    if (!s) return SND_NULL_SONG;
    return seek(s, false,
                [&](const SndSong* c) { return c->position_us + kSndSliceMicros > micros; });
}

s32 snd_seekSongTicks(SndSong* s, u32 ticks) {
    if (!s) return SND_NULL_SONG;
    return seek(s, true, [&](const SndSong* c) { return c->position_ticks / 64 >= ticks; });
}

u32 snd_songPositionTicks(const SndSong* s) {
    return s && any_track_active(s) ? s->position_ticks / 64 : 0;
}

u32 snd_songPositionMicroseconds(const SndSong* s) {
    return s && any_track_active(s) ? s->position_us : 0;
}

void snd_setSongLoop(SndSong* s, bool loop) {
    if (s) s->loop_flag = loop;
}

void snd_setSongLoopLimit(SndSong* s, u32 count) {
    if (s) s->loop_limit = count;
}

// --- Mute and solo
// ---------------------------------------------------------------------------------

bool snd_isEventMuted(const SndSong* s, s32 c, s32 t) {
    bool any_solo = false;
    for (const SndChannelFlags& f : s->channels)
        any_solo |= f.soloed != 0;
    bool channel_ok = c >= 0 && c < s32(kSndChannels) && !s->channels[c].muted &&
                      (!any_solo || s->channels[c].soloed);
    if (t < 0 || t >= s32(kSndTracks)) return !channel_ok;
    bool any_track_solo = false;
    for (const SndTrack& x : s->tracks)
        any_track_solo |= x.soloed != 0;
    const SndTrack& x = s->tracks[t];
    return !(channel_ok && !x.muted && (!any_track_solo || x.soloed));
}

namespace {

// A change for one song, or (null) for every song in a slot.
template <typename Change> void each_song(SndSong* s, Change change) {
    if (s) {
        change(s);
        return;
    }
    if (!snd_mixer) return;
    for (u32 w : snd_mixer->songs)
        if (SndSong* x = word_ptr<SndSong>(w)) change(x);
}

template <typename Flag> void union_of(const SndSong* s, u8* out, u32 count, Flag flag) {
    memset(out, 0, count);
    auto add = [&](const SndSong* x) {
        for (u32 i = 0; i < count; i++)
            out[i] |= flag(x, i) ? 1 : 0;
    };
    if (s) {
        add(s);
        return;
    }
    if (!snd_mixer) return;
    for (u32 w : snd_mixer->songs)
        if (const SndSong* x = word_ptr<const SndSong>(w)) add(x);
}

void set_channel_mute(SndSong* song, s32 c, bool on) {
    if (c < 0 || c >= s32(kSndChannels)) return;
    each_song(song, [&](SndSong* s) {
        s->channels[c].muted = on;
        if (on) snd_stopNotes(s, c, false);
    });
}

void set_channel_solo(SndSong* song, s32 c, bool on) {
    if (c < 0 || c >= s32(kSndChannels)) return;
    each_song(song, [&](SndSong* s) {
        s->channels[c].soloed = on;
        for (u32 k = 0; k < kSndChannels; k++)
            if (snd_isEventMuted(s, s32(k), -1)) snd_stopNotes(s, s32(k), false);
    });
}

void set_track_mute(SndSong* song, s32 t, bool on) {
    if (t < 0 || t >= s32(kSndTracks)) return;
    each_song(song, [&](SndSong* s) { s->tracks[t].muted = on; });
}

void set_track_solo(SndSong* song, s32 t, bool on) {
    if (t < 0 || t >= s32(kSndTracks)) return;
    each_song(song, [&](SndSong* s) { s->tracks[t].soloed = on; });
}

} // namespace

void snd_muteChannel(SndSong* song, s32 c) {
    set_channel_mute(song, c, true);
}
void snd_unmuteChannel(SndSong* song, s32 c) {
    set_channel_mute(song, c, false);
}
void snd_soloChannel(SndSong* song, s32 c) {
    set_channel_solo(song, c, true);
}
void snd_unsoloChannel(SndSong* song, s32 c) {
    set_channel_solo(song, c, false);
}
void snd_muteTrack(SndSong* song, s32 t) {
    set_track_mute(song, t, true);
}
void snd_unmuteTrack(SndSong* song, s32 t) {
    set_track_mute(song, t, false);
}
void snd_soloTrack(SndSong* song, s32 t) {
    set_track_solo(song, t, true);
}
void snd_unsoloTrack(SndSong* song, s32 t) {
    set_track_solo(song, t, false);
}

void snd_getChannelMutes(const SndSong* s, u8 out[16]) {
    union_of(s, out, 16, [](const SndSong* x, u32 i) { return x->channels[i].muted; });
}

void snd_getChannelSolos(const SndSong* s, u8 out[16]) {
    union_of(s, out, 16, [](const SndSong* x, u32 i) { return x->channels[i].soloed; });
}

void snd_getTrackMutes(const SndSong* s, u8 out[kSndTracks]) {
    union_of(s, out, kSndTracks, [](const SndSong* x, u32 i) { return x->tracks[i].muted; });
}

void snd_getTrackSolos(const SndSong* s, u8 out[kSndTracks]) {
    union_of(s, out, kSndTracks, [](const SndSong* x, u32 i) { return x->tracks[i].soloed; });
}
