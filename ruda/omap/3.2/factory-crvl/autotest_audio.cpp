// The modem's audio loop test and the factory test tone.
#include "kits/sound/snd.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/sound/tone.h"
#include "ruda/port/time/timer.h"

volatile u8 burn_mode;
volatile u8 sound_stop;

namespace {

constexpr u32 kToneHz = 3250;
constexpr u32 kUnlimited = 0x7FFFFFFF;
constexpr u64 kStepTicks = 500 * 6500;
constexpr u32 kBurnSteps = 10;
constexpr s32 kFactoryPriority = 10;

// A mailbox command with its 16-byte parameter block: the code's word, then 16-bit values.
void command16(u32 code, u16 first, u16 second = 0, bool two = false) {
    u16 m[8] = {};
    m[2] = first;
    if (two) m[3] = second;
    gsm_mbox_command(code, m);
}

void command8(u32 code, u8 first, u8 second = 0) {
    u8 m[16] = {};
    m[4] = first;
    m[5] = second;
    gsm_mbox_command(code, m);
}

u32 tone_thread(u32) {
    KernelTone* tone = tone_create(kToneHz, kUnlimited, s32(eac_audioState().value), 0, nullptr);
    for (u32 step = 0; !sound_stop && !(burn_mode && step >= kBurnSteps); step++)
        sleep_ticks(kStepTicks);
    if (tone && !is_error_ptr(tone) && tone->voice >= 0) snd_voiceStop(tone->voice);
    return 0;
}

} // namespace

void autotest_audio_loop(u32 route, u32 on) {
    static const u16 kOutput[3] = {32, 512, 10};
    command16(GC_AUDIO_OUTPUTCTL_REQ, on && route < 3 ? kOutput[route] : 512);
    if (on && route == 2)
        command16(GC_AUDIO_VOICEBANDCTL_REQ, 0, 36, true);
    else
        command16(GC_AUDIO_VOICEBANDCTL_REQ, 8, 1, true);
    command8(GC_AUDIO_PGA_REQ, 1, 18);
    command8(GC_AUDIO_PGA_REQ, 0, 12);
    command8(GC_AUDIO_SIDETONE_REQ, 1);
    gsm_mbox_command64(0, 4, on ? 10 : 5);
    if (on)
        audioDeviceOpen();
    else
        audioDeviceClose();
}

KernelThread* test_tone_start() {
    sound_stop = 0;
    KernelThread* t = thr_create(nullptr, tone_thread, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, kFactoryPriority);
    return t;
}

void autotest_tone() {
    burn_mode = 1;
    eac_setAudioState(2, 2, 0, 50);
    KernelThread* t = test_tone_start();
    if (t) thr_join(t);
}
