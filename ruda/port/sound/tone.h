// Sine tones and DTMF tone pairs, played as looping samples on the sound engine.
#pragma once

#include "kits/sound/snd.h"
#include "ruda/port/lib/sine.h"
#include "ruda/port/types.h"

struct KernelTone;
using ToneDone = void (*)(KernelTone* tone);

struct KernelTone {
    u32 loop_count;
    s32 volume;
    SndSample* sample;
    s32 voice; // -1 when none
    u32 completion_arg;
    ToneDone completion;
    u32 references; // the voice's, and the DTMF pair's while the tone is in it
    u8 ended;       // set when the voice has ended
};

struct DtmfEntry {
    char character;
    u16 row_hz;
    u16 column_hz;
};
extern const DtmfEntry kDtmfTable[16];

// The sampling of a tone: samples per period, sample rate, periods per loop and loop count.
struct ToneShape {
    u32 frequency;
    u32 duration_ms;
    u32 period;
    u32 rate;
    u32 periods_per_loop;
    u32 loop_count;
};
ToneShape tone_shape(u32 frequency, u32 duration_ms);

KernelTone* tone_create(u32 frequency, u32 duration_ms, s32 volume, u32 completion_arg,
                        ToneDone completion);
// End callback of a tone's voice: completion, voice stopped, sample and tone freed.
void tone_release(u32 tone, u32 context);

s32 dtmf_index(int character);
void dtmf_start(s32 index, s32 volume);
void dtmf_start_char(int character, s32 volume);
void dtmf_start_d(s32 volume);
void dtmf_stop();
// The tones of the pair now playing (null when none; for inspection while the pair cannot change).
KernelTone* dtmf_row_tone();
KernelTone* dtmf_column_tone();
