// What the engine's core calls of its later parts: voice processing, channel gains, the
// sequencer, sample voices, PCM streams, note release, song parsing and reverberation.
#pragma once

#include "sound/snd_engine.h"
#include "sound/snd_song.h"

// Voice processing: chooses the mix routine and plays the voice into the mix.
void snd_processVoice(SndVoice* voice, u32 context);
// Left and right target gains of a voice (stereo output).
void snd_stereoGains(const SndVoice* voice, s32* left, s32* right);

// Sequencer.
void snd_sequencerStep(u32 context);
void snd_emptyEventQueue();

// Sample voices: volume fades and position callbacks, once a slice.
void snd_sampleVoiceService(u32 context);

// PCM streams: the fades once a slice, the service after every slice, the played-frame estimate
// after every buffer handed to the device, whether any stream exists, and the volumes applied
// again after a change of the engine's volumes.
void snd_streamFadeStep();
void snd_streamService(u32 context);
void snd_streamTrackPlayed();
bool snd_streamActive();
void snd_reapplyStreamVolumes();

// Notes.
void snd_releaseAllNotes();
void snd_killSongNotes(SndSong* song);
void snd_releaseSongNotes(SndSong* song);
void snd_reapplySongVolumes();

// Songs.
s32 snd_parseSongMidi(SndSong* song);
s32 snd_loadSongInstrument(SndSong* song, u32 instrument);
// The sequencer's pre-scan: runs the song silently, marking the notes its instruments need.
s32 snd_prescanSong(SndSong* song);

// Reverberation.
void snd_reverbAllocate();
void snd_reverbFree();
void snd_setReverbType(u32 type);
s32 snd_reverbThreshold();
bool snd_reverbInPlace();
void snd_runReverb();
void snd_reverbClear();
