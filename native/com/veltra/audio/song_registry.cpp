// The songs the natives made, the song ids, and the mailbox posts of the song callbacks.
#include "jvm/runtime/jni/jniref.h"
#include "native/com/veltra/audio/song_natives.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"

#include <cstring>

namespace {

constexpr u32 kSongs = 128;
constexpr u32 kMailboxBytes = 128;
// A post waits this long for Java to take the event before it (blocking the output thread).
constexpr s32 kPostWaitMs = 200;

SndSong* g_songs[kSongs];
u32 g_next_id;

// The mailbox object's words.
enum : u32 { kType, kPending, kArg1, kArg2, kArg3, kArg4, kBytes };

} // namespace

SongEngineHeld::SongEngineHeld() {
    if (snd_mixer) mon_enter(&snd_mixer->monitor);
}

SongEngineHeld::~SongEngineHeld() {
    if (snd_mixer) mon_exit(&snd_mixer->monitor);
}

SndSong* songNative_find(u32 word) {
    if (!word) return nullptr;
    for (SndSong* s : g_songs)
        if (s && ptr_word(s) == word) return s;
    return nullptr;
}

bool songNative_add(SndSong* song) {
    for (SndSong*& s : g_songs)
        if (!s) {
            s = song;
            return true;
        }
    return false;
}

void songNative_remove(SndSong* song) {
    for (SndSong*& s : g_songs)
        if (s == song) s = nullptr;
}

u32 songNative_nextId() {
    SongEngineHeld held;
    return g_next_id++ & 0xFFFF;
}

void sndNative_postEvent(SndSong* song, u32 type, u32 a1, u32 a2, u32 a3, u32 a4, const u8* bytes,
                          u32 count) {
    ObjHandle* peer = song ? ref_handle(word_ptr<u32>(song->reference)) : nullptr;
    if (!peer) return;
    ObjHandle* box = native_object(native_fields(peer)[1]);
    if (!box) return;
    u32* monitor = object_monitor(box);
    mon_enter(monitor);
    u32* w = native_fields(box);
    if (w[kPending]) mon_wait(monitor, kPostWaitMs);
    w[kPending] = 1;
    w[kType] = type;
    ObjHandle* array = native_object(w[kBytes]);
    if (array && bytes && count) {
        u32 n = count < kMailboxBytes ? count : kMailboxBytes;
        if (n > handle_array_length(array)) n = handle_array_length(array);
        memcpy(object_data<u8>(array), bytes, n);
    }
    w[kArg1] = a1;
    w[kArg2] = a2;
    w[kArg3] = a3;
    w[kArg4] = a4;
    mon_notify(monitor, 1);
    mon_exit(monitor);
}

void songNative_songDone(SndSong* song, u32) {
    sndNative_postEvent(song, 1, 0, 0, 0, 0, nullptr, 0);
}

void songNative_metaEvent(SndSong* song, u32, u32 type, const u8* data, u32 length, s32 track) {
    u32 n = length < kMailboxBytes ? length : kMailboxBytes;
    sndNative_postEvent(song, 2, type, n, u32(track), 0, data, n);
}

void songNative_controllerEvent(SndSong* song, u32, s32 channel, s32 track, s32 controller,
                                s32 value) {
    sndNative_postEvent(song, 3, u32(channel), u32(track), u32(controller), u32(value), nullptr,
                         0);
}
