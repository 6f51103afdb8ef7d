// Songs' MIDI data: the standard MIDI file reader, the channel messages with the controllers,
// and the sequencer that steps songs once a slice.
#pragma once

#include "sound/snd_song.h"

// --- MIDI files --------------------------------------------------------------------------------

// Reads a variable-length number (at most four bytes) and advances the pointer; a number whose
// bytes would pass `end`, or run beyond four, gives false and leaves the pointer alone.
bool snd_readVarLength(const u8** p, const u8* end, u32* value);
// Resets the song's MIDI state, then reads its file's header and tracks: SND_OK or
// SND_BAD_MIDI_FILE.
s32 snd_parseMidiFile(SndSong* song);
// The MIDI state of a song as at its start (channels, tempo, position), without the file.
void snd_resetMidiState(SndSong* song);
// The tick step per slice from the song's tempo, division and tempo scale.
void snd_recomputeTickStep(SndSong* song);
// A description's tempo field (0 or 16667: as written) as the song's tempo scale.
void snd_setSongTempoPercent(SndSong* song, u32 field);
void snd_setSongTempo(SndSong* song, u32 micros_per_quarter);
u32 snd_getSongTempo(const SndSong* song);
void snd_setSongTempoScale(SndSong* song, u32 scale);
void snd_setSongBpm(SndSong* song, u32 bpm);
u32 snd_getSongBpm(const SndSong* song);

// A song over MIDI data held in an engine block (the song takes it), ready to load its
// instruments and play: program changes honoured, no percussion program, volume 127.
SndSong* snd_createSong(u32 id, void* data, u32 length);
// A song without MIDI data, played by events from outside: the mixer's voice budget and
// reverberation, program changes honoured, volume 127; null without memory.
SndSong* snd_createLiveSong(u32 reference, u32 id);
// Stops and frees a song with its instruments and data; SND_SONG_BUSY inside its own step.
s32 snd_freeSong(SndSong* song);

// --- Song descriptions ---------------------------------------------------------------------------

// A new description of type 0 (22 bytes), 1 or 2 (50 bytes), or null for another type.
void* snd_makeSongDescription(u32 type, s32 id, s32 midi_voices, s32 mix_level, s32 sample_voices,
                              u32 reverb);
// SND_OK when every field, mapping entry, text and item lies within `size`, else
// SND_BAD_PARAMETER.
s32 snd_checkSongDescription(const void* description, u32 size);
s32 snd_songMidiId(const void* description);
s32 snd_songDescriptionType(const void* description);
s32 snd_songDescriptionVolume(const void* description);
// Copies a type-0 or type-1 description of `size` bytes into the song; SND_BAD_PARAMETER
// (nothing copied) for one that runs past its size.
s32 snd_applySongDescription(const void* description, u32 size, u32 id, SndSong* song);
// Information texts by index (1 title, 2 performer, 3 composer, 4 rights notice, 5 licensee,
// 6 to 13 the further items), found within `size`: the length plus one ("" when absent: 1), and
// the text as a C string (descrambled; "" when absent) into a buffer of that length.
u32 snd_songInfoLength(const void* description, u32 size, s32 index);
void snd_songInfoText(const void* description, u32 size, s32 index, char* buffer);
// Byte 3 of a type-0 or type-1 description, else 0; a type-1 description's volume written.
s32 snd_songDescriptionReverb(const void* description);
void snd_setSongDescriptionVolume(void* description, s32 volume);
// Whether the song's MIDI data is stored compressed ("ecmi" or "cmid").
bool snd_isMidiCompressed(const void* description);
// A description's values and its 13 texts, each in an engine block; null for a description
// running past its size.
struct SndSongInfoSummary {
    s16 type, midi_id;
    s16 midi_voices, sample_voices, mix_level, volume;
    u8 reverb, flag;
    char* texts[13];
};
SndSongInfoSummary* snd_songInfoSummary(const void* description, u32 size);
void snd_freeSongInfoSummary(SndSongInfoSummary* summary);
// A song's MIDI data by id: "ecmi", "emid", "cmid", "Midi", "MIDI" in turn; a new block.
void* snd_findMidiResource(s32 id, u32* length, u32* type);
// A playable song from a description and MIDI data (null: the data of the description's MIDI
// id), its instruments loaded when `load` is set; null with the error code.
SndSong* snd_loadSong(u32 reference, u32 id, const void* description, u32 size, void* data,
                      u32 length, s16* list, bool load, bool skip_missing, s32* error);

// --- Channel messages ----------------------------------------------------------------------------

void snd_programChange(SndSong* song, s32 channel, s32 track, s32 program);
void snd_noteOn(SndSong* song, s32 channel, s32 track, s32 note, s32 velocity);
void snd_noteOff(SndSong* song, s32 channel, s32 track, s32 note, s32 velocity);
void snd_pitchBend(SndSong* song, s32 channel, s32 track, s32 msb, s32 lsb);
void snd_controller(SndSong* song, s32 channel, s32 track, s32 controller, s32 value);
// The instrument number (0 to 767) a note of the channel plays, before the song's mapping.
s32 snd_instrumentForNote(const SndSong* song, s32 channel, s32 note);
s32 snd_getController(const SndSong* song, s32 channel, s32 controller);
void snd_getPitchBend(const SndSong* song, s32 channel, s32* lsb, s32* msb);
// Channel resets (channel -1: all 17), full or partial.
void snd_resetChannels(SndSong* song, s32 channel, bool full);
s32 snd_setChannelVolume(SndSong* song, s32 channel, s32 value, bool apply);
s32 snd_getChannelVolume(const SndSong* song, s32 channel);
s32 snd_setSongVolume(SndSong* song, s32 volume);
s32 snd_getSongVolume(const SndSong* song);
s32 snd_setSongPan(SndSong* song, s32 pan);
s32 snd_setSongVelocityCurve(SndSong* song, s32 selector);
s32 snd_setChannelTransposable(SndSong* song, s32 channel, bool on);
bool snd_isChannelTransposable(const SndSong* song, s32 channel);

// --- The sequencer -------------------------------------------------------------------------------

// Advances one song by one slice: SND_NULL_SONG without a song, else SND_OK.
s32 snd_stepSong(SndSong* song);
// Whether an event of the channel and track (-1 from outside) is muted by the song's mute and
// solo sets.
bool snd_isEventMuted(const SndSong* song, s32 channel, s32 track);
// Timed events on the engine clock (time 0: now); false when the queue is full (the event is
// dropped and counted).
bool snd_queueEvent(SndSong* song, u32 time, s32 channel, s32 status, s32 data1, s32 data2);
u32 snd_droppedEvents();
// The song's pending timed events are dropped (as the song is freed, so that none reaches a
// later song at its address).
void snd_dropQueuedEvents(SndSong* song);
// Immediate events through the song's handler chain (the synthesiser for a song not playing).
void snd_sendEvent(SndSong* song, s32 channel, s32 status, s32 data1, s32 data2);
// The same by kind; all notes off is controller 123 with value 0.
inline bool snd_queueNoteOn(SndSong* s, u32 time, s32 channel, s32 note, s32 velocity) {
    return snd_queueEvent(s, time, channel, 0x90, note, velocity);
}
inline bool snd_queueNoteOff(SndSong* s, u32 time, s32 channel, s32 note, s32 velocity) {
    return snd_queueEvent(s, time, channel, 0x80, note, velocity);
}
inline bool snd_queueProgramChange(SndSong* s, u32 time, s32 channel, s32 program) {
    return snd_queueEvent(s, time, channel, 0xC0, program, 0);
}
inline bool snd_queueController(SndSong* s, u32 time, s32 channel, s32 controller, s32 value) {
    return snd_queueEvent(s, time, channel, 0xB0, controller, value);
}
inline bool snd_queuePitchBend(SndSong* s, u32 time, s32 channel, s32 lsb, s32 msb) {
    return snd_queueEvent(s, time, channel, 0xE0, lsb, msb);
}
inline bool snd_queueAllNotesOff(SndSong* s, u32 time, s32 channel) {
    return snd_queueEvent(s, time, channel, 0xB0, 123, 0);
}
inline void snd_sendNoteOn(SndSong* s, s32 channel, s32 note, s32 velocity) {
    snd_sendEvent(s, channel, 0x90, note, velocity);
}
inline void snd_sendNoteOff(SndSong* s, s32 channel, s32 note, s32 velocity) {
    snd_sendEvent(s, channel, 0x80, note, velocity);
}
inline void snd_sendProgramChange(SndSong* s, s32 channel, s32 program) {
    snd_sendEvent(s, channel, 0xC0, program, 0);
}
inline void snd_sendController(SndSong* s, s32 channel, s32 controller, s32 value) {
    snd_sendEvent(s, channel, 0xB0, controller, value);
}
inline void snd_sendPitchBend(SndSong* s, s32 channel, s32 lsb, s32 msb) {
    snd_sendEvent(s, channel, 0xE0, lsb, msb);
}
// Queued events are delivered only while the hold count is 0; the reset empties the queue and
// clears the count.
void snd_holdEventQueue();
void snd_releaseEventQueue();
void snd_resetEventQueue();
// A song's length by a silent run (scans are bounded), and seeking on the song itself.
u32 snd_songDurationTicks(SndSong* song, s32* error);
u32 snd_songDurationMicroseconds(SndSong* song, s32* error);
s32 snd_seekSongMicroseconds(SndSong* song, u32 micros);
s32 snd_seekSongTicks(SndSong* song, u32 ticks);
u32 snd_songPositionTicks(const SndSong* song);
u32 snd_songPositionMicroseconds(const SndSong* song);
void snd_setSongLoop(SndSong* song, bool loop);
void snd_setSongLoopLimit(SndSong* song, u32 count);
// Channels 0 to 16, tracks 0 to 64 (others change nothing); a null song changes every song in a
// slot, and the getters then report the union over them (a byte a channel 0 to 15, or track).
void snd_muteChannel(SndSong* song, s32 channel);
void snd_unmuteChannel(SndSong* song, s32 channel);
void snd_soloChannel(SndSong* song, s32 channel);
void snd_unsoloChannel(SndSong* song, s32 channel);
void snd_muteTrack(SndSong* song, s32 track);
void snd_unmuteTrack(SndSong* song, s32 track);
void snd_soloTrack(SndSong* song, s32 track);
void snd_unsoloTrack(SndSong* song, s32 track);
void snd_getChannelMutes(const SndSong* song, u8 out[16]);
void snd_getChannelSolos(const SndSong* song, u8 out[16]);
void snd_getTrackMutes(const SndSong* song, u8 out[kSndTracks]);
void snd_getTrackSolos(const SndSong* song, u8 out[kSndTracks]);

// The resources embedded in a sequencer-specific meta event's data after its three marker bytes
// (block count, then "DATA" blocks of resources, "CACH" and "FLUS" blocks without data),
// taken while the song is prescanned; reading stops at anything else or at the data's end.
void snd_readEmbeddedResources(SndSong* song, const u8* data, u32 length);

// --- Song callbacks and fades ----------------------------------------------------------------

void snd_setSongPositionCallback(SndSong* song, SndSongPosition callback, u32 user);
void snd_setSongMetaCallback(SndSong* song, SndSongMeta callback, u32 user);
// One callback per controller 0 to 127 (null clears it): SND_BAD_PARAMETER for another number,
// SND_DEVICE_ERROR when the table cannot be made.
s32 snd_setSongControllerCallback(SndSong* song, u32 user, SndSongController callback,
                                  s32 controller);
// A volume fade from the song's volume by `step` (16.16, positive fades down) a slice, ended at
// `min` or `max`; with `stop_at_end` the song's notes are cut and the song stops there.
void snd_setSongFade(SndSong* song, s32 step, s32 min, s32 max, bool stop_at_end);
// The fade's step of one slice (output thread): true when the song was stopped.
bool snd_fadeStep(SndSong* song);

// --- The handler chain -----------------------------------------------------------------------

// The chain of a new song: its own synthesiser node alone.
void snd_initHandlers(SndSong* song);
// Appends `node`, or (null) a new node of the engine's synthesiser with the client value; the
// node appended, or null without memory.
SndMidiHandler* snd_addSynthHandler(SndSong* song, SndMidiHandler* node, u32 client);
// Unlinks the node from wherever it is in the chain and frees it (the song's own node is only
// unlinked).
void snd_removeHandler(SndSong* song, SndMidiHandler* node);
// The node after `node`, or the first node for null.
SndMidiHandler* snd_nextHandler(const SndSong* song, const SndMidiHandler* node);
// The silence operation of every node; the event to every node in chain order.
void snd_callSongHandlers(SndSong* song);
void snd_deliverToHandlers(SndSong* song, s32 channel, s32 track, u8 status, u8 a, u8 b);
// Frees every node but the song's own (as the song is freed).
void snd_freeHandlers(SndSong* song);
