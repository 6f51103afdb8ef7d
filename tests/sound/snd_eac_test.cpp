// The sound engine on the EAC audio path: the engine set up by the driver's start, idle with the
// device closed, a kernel tone mixed by the output thread into the playback queue, and the EAC
// model's WAV read by sox and by python's wave module, whose samples are the engine's model of
// the tone's slices at the configured rate and pitch (tests/sound/snd_model.py).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/sound/tone.h"
#include "sim/control.h"
#include "sound/snd_engine.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char b[512];
    while (p && fgets(b, sizeof b, p))
        out += b;
    int status = p ? pclose(p) : -1;
    return status == 0 ? out : "failed (" + std::to_string(status) + "): " + out;
}

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

volatile u32 tone_done;

TEST(SndEac, KernelToneLandsInThePlaybackWav) {
    std::string wav = "/tmp/snd_eac_" + std::to_string(getpid()) + ".wav";
    static std::string path;
    path = wav;
    RunResult r = run_kernel([] {
        kt::boot(true);
        cache_ops_init();
        panic_swi_register();
        devicemgr_init();
        dma_init();
        osEventInit();
        audio_init();
        eac_init(); // sets the engine up: rate code 6, 16-bit stereo
        KCHECK(snd_mixer && snd_mixer->rate_code == 6 && snd_mixer->out16 && snd_mixer->stereo);
        KCHECK(snd_mixer->song_voices == 40 && snd_mixer->sample_voices == 32);
        wait_ms(50);
        // Idle: the output thread sleeps and the engine holds no device open.
        KCHECK(!snd_mixer->voices_active && snd_mixer->mixed_frames == 0);
        control("audio playback " + path);
        KernelTone* t = tone_create(1000, 600, 100, 0, [](KernelTone*) { tone_done = 1; });
        KCHECK(t);
        for (int i = 0; i < 300 && !tone_done; i++)
            wait_ms(10);
        KCHECK(tone_done);
        KCHECK(aq_get_rate() == 44100);
        // The queue drains, the output thread ends its run and goes back to sleep.
        for (int i = 0; i < 100 && snd_mixer->voices_active; i++)
            wait_ms(10);
        wait_ms(200);
        KCHECK(!snd_mixer->voices_active);
        KCHECK(snd_mixer->mixed_frames > 0 && snd_mixer->mixed_frames % 512 == 0);
        snd_updateOutputClock();
        KCHECK(snd_mixer->played_frames >= snd_mixer->mixed_frames);
        control("audio playback none");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string info = sh("sox --i " + wav);
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
    EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
    std::string model = sh(std::string(DEBIAN_PYTHON3 " ") + SOUND_TEST_DIR + "/snd_model.py tone " + wav +
                           " 1000");
    EXPECT_EQ(model.rfind("ok:", 0), 0u) << model;
    unlink(wav.c_str());
}

// While the camera holds the output no buffer is taken; the output goes on within 20 ms of
// the release.
TEST(SndEac, CameraHoldStopsTheOutput) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        cache_ops_init();
        panic_swi_register();
        devicemgr_init();
        dma_init();
        osEventInit();
        audio_init();
        eac_init();
        snd_setOutputHold(true);
        KernelTone* t = tone_create(500, 2000, 80, 0, nullptr);
        KCHECK(t);
        wait_ms(100);
        KCHECK(snd_mixer->voices_active && snd_mixer->mixed_frames == 0);
        snd_setOutputHold(false);
        wait_ms(25);
        KCHECK(snd_mixer->mixed_frames > 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

void boot_audio() {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    devicemgr_init();
    dma_init();
    osEventInit();
    audio_init();
    eac_init();
}

// A pair's tone runs out on the output thread, under the mixer monitor, while a caller in
// dtmf_stop or dtmf_start waits for that monitor; the output thread then starts another owner's
// voice, which takes the ended tone's voice number. The moment is forced by a thread above the
// output thread's priority (25) that holds the monitor until woken, and a waker (5) that runs
// only once everything above it is blocked: it wakes the monitor's holder and, should it run
// again before the caller is through, the caller and the holder wait for each other.
namespace race {
Semaphore* go;
s32 ending_voice;
s32 other_voice;
volatile bool caller_done;
s16 other_data[256];
SndSample other_sample{16, 1, 256, 0, 256, 22050u << 16, 60, sizeof other_data, other_data};

u32 monitor_holder(u32) {
    mon_enter(&snd_mixer->monitor);
    sem_wait(go);
    snd_finishVoice(ending_voice, 0); // as when the tone's last loop is mixed
    other_voice = snd_startSample(&other_sample, ptr_word(&other_sample), 50, 0, nullptr, nullptr, 0);
    KCHECK(other_voice >= 0);
    KCHECK(snd_playVoice(other_voice) == SND_OK);
    mon_exit(&snd_mixer->monitor);
    return 0;
}

u32 waker(u32) {
    sem_signal(go);
    if (!caller_done) fail("the caller and the monitor's holder wait for each other");
    return 0;
}
} // namespace race

TEST(SndEac, PairToneRunningOutBesideACaller) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "dtmf_stop" : "dtmf_start");
        RunResult r = run_kernel([stop] {
            boot_audio();
            race::go = sem_create();
            race::caller_done = false;
            race::other_voice = -1;
            dtmf_start_char('5', 80);
            KernelTone* row = dtmf_row_tone();
            KernelTone* col = dtmf_column_tone();
            KCHECK(row && col);
            s32 row_voice = row->voice, col_voice = col->voice;
            race::ending_voice = row_voice;
            kt::spawn(race::monitor_holder, 0, 25);
            thr_yield(); // the holder now has the monitor
            kt::spawn(race::waker, 0, 5);
            if (stop)
                dtmf_stop();
            else
                dtmf_start_char('9', 80);
            race::caller_done = true;
            mon_enter(&snd_mixer->monitor);
            SndVoiceInfo v;
            // The other owner's voice, on the ended tone's number, is not touched.
            KCHECK(race::other_voice == row_voice);
            KCHECK(snd_voiceInfo(row_voice, &v) && v.user == &race::other_sample);
            if (stop) {
                KCHECK(!dtmf_row_tone() && !dtmf_column_tone());
                KCHECK(!snd_voiceInfo(col_voice, &v));
            } else {
                // The new pair is 852 + 1477 Hz; the old pair's column tone plays on.
                KernelTone* r9 = dtmf_row_tone();
                KernelTone* c9 = dtmf_column_tone();
                KCHECK(r9 && c9 && r9 != col && c9 != col);
                KCHECK(snd_voiceInfo(r9->voice, &v) &&
                       (v.sample->rate >> 16) / v.sample->loop_start == 852);
                KCHECK(snd_voiceInfo(c9->voice, &v) &&
                       (v.sample->rate >> 16) / v.sample->loop_start == 1477);
                KCHECK(snd_voiceInfo(col_voice, &v) && v.user == col);
                dtmf_stop();
                KCHECK(!dtmf_row_tone() && !dtmf_column_tone());
                KCHECK(snd_voiceInfo(col_voice, &v)); // no longer the pair: left to run out
            }
            snd_finishVoice(row_voice, 0);
            mon_exit(&snd_mixer->monitor);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

} // namespace
