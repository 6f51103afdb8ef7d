// com.veltra.audio.SongPlayer natives (stack convention), part one: songs loaded from MIDI data
// in a byte array with the peer's soundbank, or made live; starting, pausing, resuming and
// destroying them; the controllers watched, the file's texts, and the soundbank. A song is the
// engine's song record's address as a Java int; the natives answer only for songs they made.
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/audio/song_natives.h"
#include "native/stub_preamble.h"
#include "sound/snd_hooks.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

#include <cstring>

namespace {

// The peer's words.
enum : u32 { kBank, kMailbox };
constexpr u32 kShortDescription = 22;

u32 g_system_flag;

u32* peer_words(u32* p) {
    return native_fields(native_object(p[0]));
}

// Makes a new song from `length` bytes of the array, with the peer as its reference; null when
// the array does not hold them, without a soundbank or engine, or when the data is no song.
SndSong* load_song(ObjHandle* peer, ObjHandle* array, s32 length) {
    if (!array || length <= 0 || u32(length) > handle_array_length(array) || !snd_mixer)
        return nullptr;
    u32* w = native_fields(peer);
    if (!w[kBank]) {
        SndResFile* bank = snd_openSoundbank();
        if (!bank) return nullptr;
        w[kBank] = ptr_word(bank);
    }
    u32 id = songNative_nextId();
    void* copy = snd_alloc(u32(length));
    if (!copy) return nullptr;
    memcpy(copy, object_data<u8>(array), u32(length));
    JRef ref = vm_newGlobalRef(peer);
    if (!ref) {
        snd_free(copy);
        return nullptr;
    }
    SongEngineHeld held;
    s32 midi = 0, mix = 0, sample = 0;
    snd_getVoiceLimits(&midi, &mix, &sample);
    void* description =
        snd_makeSongDescription(0, s32(id), midi, mix, sample, snd_mixer->reverb_type);
    s32 error = SND_DEVICE_ERROR;
    SndSong* song = description ? snd_loadSong(ptr_word(ref), id, description, kShortDescription,
                                               copy, u32(length), nullptr, true, true, &error)
                                : nullptr;
    if (description) snd_free(description);
    if (song && !songNative_add(song)) {
        snd_freeSong(song); // does not own the copy yet
        song = nullptr;
    }
    if (!song) {
        snd_free(copy);
        vm_deleteGlobalRef(ref);
        return nullptr;
    }
    snd_setSongMetaCallback(song, songNative_metaEvent, id);
    snd_setSongLoop(song, false);
    song->owns_data = 1;
    song->user_value = id;
    return song;
}

} // namespace

// (byte[] data, length) -> song or 0.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "loadSong", "([BI)I", sndNative_loadSong) {
    SndSong* song = load_song(native_object(p[0]), native_object(p[1]), s32(p[2]));
    return native_return(p, ptr_word(song));
}

// Cuts the song's notes and frees it with its data; a destroyed song reports nothing more.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "destroySong", "(I)V", sndNative_destroySong) {
    JRef ref = nullptr;
    {
        SongEngineHeld held;
        SndSong* song = songNative_find(p[1]);
        if (!song) return p;
        songNative_remove(song);
        snd_setSongDoneCallback(song, nullptr);
        snd_setSongMetaCallback(song, nullptr, 0);
        snd_setSongPositionCallback(song, nullptr, 0);
        if (song->controllers) memset(song->controllers, 0, sizeof *song->controllers);
        ref = word_ptr<u32>(song->reference);
        snd_killSongNotes(song);
        song->owns_data = 1;
        snd_freeSong(song);
    }
    if (ref) vm_deleteGlobalRef(ref);
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "startSong", "(I)V", sndNative_startSong) {
    SongEngineHeld held;
    if (SndSong* song = songNative_find(p[1]))
        snd_startSong(song, songNative_songDone, false, false);
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "pauseSong", "(I)V", sndNative_pauseSong) {
    SongEngineHeld held;
    if (SndSong* song = songNative_find(p[1])) snd_pauseSong(song);
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "resumeSong", "(I)V", sndNative_resumeSong) {
    SongEngineHeld held;
    if (SndSong* song = songNative_find(p[1])) {
        snd_setSongDoneCallback(song, songNative_songDone);
        song->finished = 0;
        snd_resumeSong(song);
    }
    return p;
}

// (song, controller): the controller's changes in the song's tracks reach the mailbox.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "watchController", "(II)V",
              sndNative_watchController) {
    SongEngineHeld held;
    if (SndSong* song = songNative_find(p[1]))
        snd_setSongControllerCallback(song, song->user_value, songNative_controllerEvent,
                                      s32(p[2]));
    return p;
}

// (song, client value): the engine's synthesiser joins the song's handler chain for the client,
// unless a node of the client is in it already.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "addReceiver", "(II)V", sndNative_addReceiver) {
    SongEngineHeld held;
    SndSong* song = songNative_find(p[1]);
    if (!song) return p;
    for (SndMidiHandler* n = snd_nextHandler(song, nullptr); n; n = snd_nextHandler(song, n))
        if (n->client == p[2]) return p;
    snd_addSynthHandler(song, nullptr, p[2]);
    return p;
}

// (song, client value): every node of the client leaves the chain.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "removeReceiver", "(II)V", sndNative_removeReceiver) {
    SongEngineHeld held;
    SndSong* song = songNative_find(p[1]);
    if (!song) return p;
    for (SndMidiHandler* n = snd_nextHandler(song, nullptr); n;) {
        SndMidiHandler* next = snd_nextHandler(song, n);
        if (n->client == p[2]) snd_removeHandler(song, n);
        n = next;
    }
    return p;
}

// (song, kind): 't' the track name, 'c' the rights notice; a new array, or null.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "getSongText", "(ILjava/lang/String;)[B",
              sndNative_getSongText) {
    ObjHandle* kind = native_object(p[2]);
    u32 count = 0;
    const u16* chars = kind ? vm_stringChars(kind, &count) : nullptr;
    u16 first = chars && count ? chars[0] : 0;
    u32 text = 0, length = 0;
    {
        SongEngineHeld held;
        SndSong* song = songNative_find(p[1]);
        if (song && first == 't') text = song->name_text, length = song->name_length;
        if (song && first == 'c') text = song->rights_text, length = song->rights_length;
    }
    if (!text) return native_returnObject(p, nullptr);
    ObjHandle* array = gc_newArray(kTypeByte, length);
    if (!array) return native_returnObject(p, nullptr); // OutOfMemoryError pending
    {
        // The song may have gone meanwhile: the text is copied only while it still exists.
        SongEngineHeld held;
        SndSong* song = songNative_find(p[1]);
        u32 now = !song ? 0 : first == 't' ? song->name_text : song->rights_text;
        if (now == text) memcpy(object_data<u8>(array), word_ptr<u8>(text), length);
    }
    return native_returnObject(p, array);
}

// static (user value) -> a live song, or 0.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "newLiveSong", "(I)I", sndNative_newLiveSong) {
    u32 id = songNative_nextId();
    SongEngineHeld held;
    SndSong* song = snd_mixer ? snd_createLiveSong(0, id) : nullptr;
    if (song && !songNative_add(song)) {
        snd_freeSong(song);
        song = nullptr;
    }
    if (song) song->user_value = p[0];
    return native_return(p, ptr_word(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "startLiveSong", "(I)Z", sndNative_startLiveSong) {
    SongEngineHeld held;
    SndSong* song = songNative_find(p[1]);
    return native_return(p, song && snd_startLiveSong(song, true) == SND_OK ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "closeSoundbank", "()V", sndNative_closeSoundbank) {
    u32* w = peer_words(p);
    auto* bank = word_ptr<SndResFile>(w[kBank]);
    w[kBank] = 0;
    if (bank) snd_closeResourceFile(bank);
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setSystemFlag", "()V", sndNative_setSystemFlag) {
    g_system_flag = 1;
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getSystemFlag", "()I", sndNative_getSystemFlag) {
    return native_return(p, g_system_flag);
}
