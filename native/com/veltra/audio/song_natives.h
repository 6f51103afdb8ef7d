// What the song natives share: the engine held while they work, the songs they made (handles
// from Java are looked up among them before use), and the song peers' event mailboxes.
#pragma once

#include "sound/snd_midi.h"

// Holds the engine's mixer monitor (when the engine is set up) for the scope: the output thread
// steps songs only with it held.
class SongEngineHeld {
  public:
    SongEngineHeld();
    ~SongEngineHeld();
    SongEngineHeld(const SongEngineHeld&) = delete;
    SongEngineHeld& operator=(const SongEngineHeld&) = delete;
};

// With the engine held: the song the natives made for this word, else null.
SndSong* songNative_find(u32 word);
// Records a new song; false when the record is full.
bool songNative_add(SndSong* song);
void songNative_remove(SndSong* song);
// The next 16-bit song id.
u32 songNative_nextId();

// Posts one event to the mailbox of the song's peer (the song's reference is a global reference
// to the peer): type 1 the end, 2 a meta text, 3 a watched controller.
void sndNative_postEvent(SndSong* song, u32 type, u32 a1, u32 a2, u32 a3, u32 a4, const u8* bytes,
                          u32 count);
// The callbacks that post them.
void songNative_songDone(SndSong* song, u32 context);
void songNative_metaEvent(SndSong* song, u32 user, u32 type, const u8* data, u32 length, s32 track);
void songNative_controllerEvent(SndSong* song, u32 user, s32 channel, s32 track, s32 controller,
                                s32 value);
