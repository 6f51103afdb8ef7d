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

} // namespace
