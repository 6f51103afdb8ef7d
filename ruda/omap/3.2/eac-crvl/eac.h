// The EAC audio path: the "OMAP audio" device, the route chosen from the mode and output that
// the Java side and the factory tests set (codec, sample rate, capture designation, the
// modem's audio profile and volume, the amplifier), playback of the playback audio queue and
// capture into the capture audio queue by DMA, the headset jack and key tones. Changes are
// posted as OS events of kind "AudioEvent".
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/keytone.h"
#include "ruda/port/types.h"

struct EacState {
    LockWord lock;
    u32 mode;                // 0-3
    u32 output;              // 0-5
    u32 volume;              // 0-100
    u32 option;              // 8-bit flag for the codec set-up
    u32 dirty;               // changed since the route was applied
    u32 capture_designation; // 0 none, 1 voice, 2 capture allowed
    s32 current_profile;     // last profile the modem confirmed, -1 none
    u32 voice_rate;          // the playback queue runs at 8000 Hz
    u32 device_opened;       // this part holds the audio device open
};

void eac_init();
void eac_set_state(u32 mode, u32 output, u32 option, u32 volume);
void eac_apply_route(u32 force);
s32 pcm_capture_start();
u64 eac_play_position();
// Frames played since start, read under the driver's lock.
u64 eac_playedFrames();
void eac_power_down();
u32 eac_supports_stereo();
u32 eac_supports_16bit();
u32 eac_supports_8bit();
u32 omapAudioStateChange(u32 context, s32 level);
// The audio path state asked for (state, its setting, a flag of 0 or 1, a value): the mode,
// output, option and volume of eac_set_state. eac_audioState reads them back.
struct EacAudioState {
    u32 state, setting, flag, value;
};
void eac_setAudioState(u32 state, u32 setting, u32 flag, u32 value);
EacAudioState eac_audioState();
u32 eac_headset_connected();

// Key tones: the listener record's first word is its play callback (listener, volume), its
// second its removal callback (listener).
struct EacKeytoneListener {
    void (*play)(EacKeytoneListener* listener, s32 volume);
    void (*removed)(EacKeytoneListener* listener);
};
void eac_keytone_listener(EacKeytoneListener* listener);
void eac_keytone_mode(u32 mode);
void eac_keytone_volume(s32 volume);
void eac_keytone_enable(u32 enable);
