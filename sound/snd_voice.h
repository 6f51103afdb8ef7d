// The engine's own calls of the sample voices, the streams and the reverberation (their client
// calls are in kits/sound/snd.h).
#pragma once

#include "kits/sound/snd.h"
#include "sound/snd_engine.h"

// The sample voice with this index when it is valid and in use, else null.
SndVoice* snd_sampleVoiceAt(s32 voice);

// Once a slice, after the sequencer step: volume fades and position markers of sample voices.
void snd_runVoiceFades(u32 context);
void snd_runVoiceMarkers(u32 context);

// Reverberation.
struct SndReverbType {
    u32 variant;
    s32 threshold;
    u32 bytes;
    bool in_place;
};
const SndReverbType* snd_reverbTypeOf(u32 type);
void snd_allocReverbBuffer();
void snd_freeReverbBuffer();
u32 snd_getReverbType();
s32 snd_reverbThreshold();
// The tap scales S1, S2, S3 at a rate code.
void snd_reverbScales(u32 rate_code, u32 scales[3]);
