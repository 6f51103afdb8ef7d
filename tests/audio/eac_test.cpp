// The EAC audio path against the codec model: tones and a sweep played through the playback
// queue land in the model's WAV file sample for sample at the right rate and level (checked
// with sox), the switch to the voice rate, capture of a WAV's samples in order, the route's
// profile, volume and amplifier through the modem model, and the headset jack's debounce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/sim.h"
#include "tests/modem/modem_fixture.h"

using sim::testing::fail;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

// --- Host side: files and sox ---

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    pclose(p);
    return out;
}

std::string slurp(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    fclose(f);
    return s;
}

struct Wav {
    unsigned channels = 0, rate = 0, bits = 0;
    std::string data;
};

u32 le(const std::string& s, size_t at, int n) {
    u32 v = 0;
    for (int i = 0; i < n; i++)
        v |= u32(u8(s[at + i])) << (8 * i);
    return v;
}

Wav read_wav(const std::string& path) {
    std::string s = slurp(path);
    Wav w;
    for (size_t at = 12; at + 8 <= s.size();) {
        u32 len = le(s, at + 4, 4);
        if (!s.compare(at, 4, "fmt ")) {
            w.channels = le(s, at + 10, 2);
            w.rate = le(s, at + 12, 4);
            w.bits = le(s, at + 22, 2);
        } else if (!s.compare(at, 4, "data")) {
            w.data = s.substr(at + 8, len);
            break;
        }
        at += 8 + len + (len & 1);
    }
    return w;
}

// A number that sox's "stat" prints after the label.
double sox_stat(const std::string& file, const char* label, const std::string& effects = "") {
    std::string out = sh("sox " + file + " -n " + effects + " stat");
    size_t at = out.find(label);
    if (at == std::string::npos) return NAN;
    at = out.find(':', at);
    return atof(out.c_str() + at + 1);
}

// The frequency of the left channel over frames [from, from + count): rising zero crossings
// per second.
double frequency(const Wav& w, size_t from, size_t count) {
    auto left = [&](size_t f) { return s16(le(w.data, f * 2 * w.channels, 2)); };
    size_t crossings = 0;
    for (size_t f = from + 1; f < from + count && f * 2 * w.channels + 2 <= w.data.size(); f++)
        if (left(f - 1) < 0 && left(f) >= 0) crossings++;
    return double(crossings) * w.rate / double(count);
}

struct TempFile {
    std::string path;
    explicit TempFile(const char* suffix) {
        char t[] = "/tmp/eac-test-XXXXXX";
        int fd = mkstemp(t);
        close(fd);
        unlink(t);
        path = std::string(t) + suffix;
    }
    ~TempFile() { unlink(path.c_str()); }
};

// --- Kernel side ---

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

long audio(const char* key) {
    std::string r = sim::control_command("audio state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

// The audio path on a booted kernel (no modem: its commands are refused).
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

// The same with the modem model running its firmware.
void boot_audio_with_modem(const std::string& image, const std::string& firmware) {
    modem_test::boot(image, firmware);
    KCHECK(gsm_start() == 1);
    modem_test::wait_restored();
    // The modem link's own audio-profile set-up asks for every profile once at start.
    for (int i = 0; i < 500 && gsm_profile_count() == 0; i++)
        wait_ms(10);
    KCHECK(gsm_profile_count() == 4);
    dma_init();
    osEventInit();
    audio_init();
    eac_init();
}

// Plays bytes through the playback queue at rate, as a producer does, and waits until the
// codec took every frame of the padded transfers.
void play(const std::string& pcm, u32 rate) {
    AudioQueue* q = aq_playback_queue();
    aq_set_rate(rate);
    long before = audio("played");
    size_t at = 0;
    while (at < pcm.size()) {
        u32 len = 0;
        AudioBuffer* b = aq_get_empty(q, &len);
        KCHECK(b && ptr_word(b) != AQ_CLOSED);
        u32 n = u32(std::min<size_t>(len, pcm.size() - at));
        memcpy(b->data, pcm.data() + at, n);
        aq_put_full(q, b, n);
        at += n;
    }
    aq_end(q); // returns once the playback thread stopped the queue
    long frames =
        long((pcm.size() + AQ_BUFFER_BYTES - 1) / AQ_BUFFER_BYTES * (AQ_BUFFER_BYTES / 4));
    for (int i = 0; i < 200 && audio("played") - before < frames; i++)
        wait_ms(10);
    KCHECK(audio("played") - before == frames);
}

std::string pcm_of(const std::string& path) {
    return read_wav(path).data;
}

// Output = input followed by silence up to whole 8192-byte transfers.
void expect_played(const std::string& out_path, const std::string& in, unsigned rate) {
    Wav w = read_wav(out_path);
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.rate, rate);
    size_t padded = (in.size() + AQ_BUFFER_BYTES - 1) / AQ_BUFFER_BYTES * AQ_BUFFER_BYTES;
    ASSERT_EQ(w.data.size(), padded);
    EXPECT_TRUE(w.data.compare(0, in.size(), in) == 0) << "the samples differ";
    EXPECT_EQ(w.data.find_first_not_of('\0', in.size()), std::string::npos);
}

} // namespace

// A 3250 Hz tone and a sweep at 44.1 kHz arrive whole, at their level and frequency.
TEST(EacPlayback, ToneAndSweepLandInTheWav) {
    TempFile tone(".wav"), sweep(".wav"), out1(".wav"), out2(".wav");
    sh("sox -n -r 44100 -c 2 -b 16 -e signed-integer " + tone.path + " synth 1 sine 3250 vol 0.5");
    sh("sox -n -r 44100 -c 2 -b 16 -e signed-integer " + sweep.path +
       " synth 1 sine 200-8000 vol 0.5");
    std::string a = pcm_of(tone.path), b = pcm_of(sweep.path);
    ASSERT_EQ(a.size(), 176400u) << "sox made no tone";
    ASSERT_EQ(b.size(), 176400u);
    RunResult r = run_kernel([&] {
        boot_audio();
        audioDeviceOpen();
        KCHECK(audio("rate") == 44100 && audio("powered") == 1 && audio("play") == 1);
        control("audio playback " + out1.path);
        play(a, 44100);
        control("audio playback " + out2.path);
        play(b, 44100);
        control("audio playback none");
        KCHECK(audio("rate") == 44100);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    expect_played(out1.path, a, 44100);
    expect_played(out2.path, b, 44100);
    std::string trim = "trim 0s 44100s";
    Wav w1 = read_wav(out1.path), w2 = read_wav(out2.path);
    EXPECT_NEAR(frequency(w1, 0, 44100), 3250, 2);
    EXPECT_NEAR(sox_stat(out1.path, "RMS     amplitude", trim), 0.5 / sqrt(2), 0.005);
    EXPECT_NEAR(sox_stat(out1.path, "Maximum amplitude", trim), 0.5, 0.005);
    // sox sweeps exponentially, f(t) = 200 * 40^t: over the first and the last tenth of a
    // second that averages 242 and 6690 Hz.
    EXPECT_NEAR(frequency(w2, 0, 4410), 242, 15);
    EXPECT_NEAR(frequency(w2, 39690, 4410), 6690, 15);
    EXPECT_NEAR(sox_stat(out2.path, "RMS     amplitude", trim), 0.5 / sqrt(2), 0.01);
}

// A queue at 8000 Hz switches the route to the voice rate while it plays and back after.
TEST(EacPlayback, VoiceRateWhileTheQueueRunsAt8000) {
    TempFile tone(".wav"), out(".wav");
    sh("sox -n -r 8000 -c 2 -b 16 -e signed-integer " + tone.path + " synth 0.6 sine 1000 vol 0.3");
    std::string a = pcm_of(tone.path);
    ASSERT_EQ(a.size(), 19200u);
    RunResult r = run_kernel([&] {
        boot_audio();
        audioDeviceOpen();
        control("audio playback " + out.path);
        static u32 seen_rate, seen_flag;
        kt::spawn(
            [](u32) -> u32 {
                wait_ms(300);
                seen_rate = u32(audio("rate"));
                seen_flag = eac_state.voice_rate;
                return 0;
            },
            0, 12);
        play(a, 8000);
        KCHECK(seen_rate == 8000 && seen_flag == 1);
        wait_ms(10);
        KCHECK(audio("rate") == 44100 && eac_state.voice_rate == 0);
        control("audio playback none");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    expect_played(out.path, a, 8000);
    EXPECT_NEAR(frequency(read_wav(out.path), 0, 4800), 1000, 2);
    EXPECT_NEAR(sox_stat(out.path, "RMS     amplitude", "trim 0s 4800s"), 0.3 / sqrt(2), 0.005);
}

// The playback path is taken at once: its file exists as a WAV of no frames before anything
// plays, and a path that cannot be written is refused at once, the file in use staying in use
// (what plays next lands in it).
TEST(EacPlayback, APlaybackPathIsTakenOrRefusedAtOnce) {
    TempFile tone(".wav"), out(".wav");
    sh("sox -n -r 44100 -c 2 -b 16 -e signed-integer " + tone.path + " synth 0.2 sine 1500 vol 0.4");
    std::string a = pcm_of(tone.path);
    ASSERT_EQ(a.size(), 35280u) << "sox made no tone";
    RunResult r = run_kernel([&] {
        boot_audio();
        audioDeviceOpen();
        control("audio playback " + out.path);
        Wav w = read_wav(out.path);
        KCHECK(w.channels == 2 && w.bits == 16 && w.rate == 44100 && w.data.empty());
        // Answer, and what it must be (a prefix for the path below a file).
        const std::string cases[3][2] = {
            {"audio playback /nonexistent-dir/x.wav",
             "error audio playback /nonexistent-dir/x.wav: No such file or directory"},
            {"audio playback /", "error audio playback /: Is a directory"},
            {"audio playback " + out.path + "/x.wav",
             "error audio playback " + out.path + "/x.wav: Not a directory"}};
        for (const auto& c : cases) {
            std::string got = sim::control_command(c[0]);
            if (got != c[1]) fail("'%s' answered '%s'", c[0].c_str(), got.c_str());
        }
        play(a, 44100);
        control("audio playback none");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(access("/nonexistent-dir/x.wav", F_OK), 0);
    expect_played(out.path, a, 44100);
}

// One playback WAV across rate changes: it keeps the highest rate its frames came at. Sound at
// 8000 Hz after 44.1 kHz is resampled into the file; 44.1 kHz after 8000 Hz first turns what
// the file holds into 44.1 kHz. Each part keeps its length, pitch and level, as sox and ffprobe
// read the file back, and sound played at the file's own rate stays sample for sample.
TEST(EacPlayback, OneWavAcrossRateChanges) {
    TempFile high(".wav"), low(".wav"), out1(".wav"), out2(".wav");
    sh("sox -n -r 44100 -c 2 -b 16 -e signed-integer " + high.path + " synth 1 sine 3250 vol 0.5");
    sh("sox -n -r 8000 -c 2 -b 16 -e signed-integer " + low.path + " synth 0.6 sine 1000 vol 0.3");
    std::string a = pcm_of(high.path), b = pcm_of(low.path);
    ASSERT_EQ(a.size(), 176400u) << "sox made no tone";
    ASSERT_EQ(b.size(), 19200u);
    RunResult r = run_kernel([&] {
        boot_audio();
        audioDeviceOpen();
        control("audio playback " + out1.path);
        play(a, 44100);
        play(b, 8000);
        play(a, 44100);
        control("audio playback " + out2.path);
        play(b, 8000);
        play(a, 44100);
        control("audio playback none");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    // Whole transfers of 2048 frames: 22 of the 44.1 kHz tone, 3 of the 8000 Hz one, which
    // last 6144 * 44100 / 8000 frames at 44.1 kHz.
    const size_t fa = 22 * 2048, fb = (3 * 2048 * 44100 + 7999) / 8000;
    std::string padded_a = a + std::string(fa * 4 - a.size(), '\0');
    struct Part {
        size_t from, count;
        double hz, rms;
        bool exact; // played at the file's rate
    };
    struct Case {
        const std::string* path;
        std::vector<Part> parts;
    } cases[] = {
        {&out1.path, {{0, fa, 3250, 0.5, true}, {fa, fb, 1000, 0.3, false},
                      {fa + fb, fa, 3250, 0.5, true}}},
        {&out2.path, {{0, fb, 1000, 0.3, false}, {fb, fa, 3250, 0.5, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path);
        Wav w = read_wav(*c.path);
        size_t total = 0;
        for (const Part& p : c.parts)
            total += p.count;
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.data.size(), total * 4);
        EXPECT_EQ(atol(sh("sox --i -s " + *c.path).c_str()), long(total));
        double seconds = atof(sh("ffprobe -v error -show_entries format=duration -of "
                                 "default=nw=1:nk=1 " + *c.path).c_str());
        EXPECT_NEAR(seconds, double(total) / 44100, 0.001);
        for (const Part& p : c.parts) {
            SCOPED_TRACE(p.from);
            if (p.exact) {
                EXPECT_TRUE(w.data.compare(p.from * 4, p.count * 4, padded_a) == 0)
                    << "the 44.1 kHz frames differ";
                continue;
            }
            // The tone's 0.6 s, away from the edges where the filter meets silence.
            size_t tone = 26460, skip = 441;
            EXPECT_NEAR(frequency(w, p.from + skip, tone - 2 * skip), p.hz, 2);
            std::string trim = "trim " + std::to_string(p.from + skip) + "s " +
                               std::to_string(tone - 2 * skip) + "s";
            EXPECT_NEAR(sox_stat(*c.path, "RMS     amplitude", trim), p.rms / sqrt(2), 0.005);
            EXPECT_NEAR(sox_stat(*c.path, "Maximum amplitude", trim), p.rms, 0.01);
            EXPECT_NEAR(sox_stat(*c.path, "Rough   frequency", trim + " remix 1"), p.hz, 10);
            // The padding after the tone stays quiet.
            std::string after = "trim " + std::to_string(p.from + tone + skip) + "s " +
                                std::to_string(p.count - tone - 2 * skip) + "s";
            EXPECT_LT(sox_stat(*c.path, "Maximum amplitude", after), 0.002);
        }
    }
}

// Capture in mode 3 hands the source WAV's samples over in order, 4000 bytes a buffer; capture
// outside mode 3 is refused; a consumer's stop ends the thread, and a second capture starts.
TEST(EacCapture, SamplesOfAWavInOrder) {
    TempFile src(".wav");
    sh("sox -n -r 8000 -c 1 -b 16 -e signed-integer " + src.path + " synth 3 whitenoise vol 0.8");
    std::string in = pcm_of(src.path);
    ASSERT_EQ(in.size(), 48000u);
    RunResult r = run_kernel([&] {
        boot_audio();
        control("audio capture " + src.path);
        KCHECK(pcm_capture_start() == -1); // mode 2: not designated
        eac_set_state(3, 0, 0, 80);
        KCHECK(eac_state.capture_designation == 2 && audio("rate") == 8000);
        AudioQueue* q = aq_capture_queue();
        u32 got = 0;
        for (u32 pass = 0; pass < 2; pass++) {
            KCHECK(pcm_capture_start() == 0);
            KCHECK(pcm_capture_start() == -1); // one capture thread at a time
            for (u32 n = 0; n < 5; n++) {
                KCHECK(aq_wait_full(q) == 0);
                u32 len = 0;
                AudioBuffer* b = aq_get_full(q, &len);
                KCHECK(len == 4000);
                if (pass == 0 && memcmp(b->data, in.data() + got, len) != 0)
                    fail("buffer %u differs from the source", n);
                got += len;
                aq_release(q, b);
            }
            aq_stop(q);
            for (int i = 0; i < 100 && eac_capture_running; i++)
                wait_ms(10);
            KCHECK(!eac_capture_running && q->state == AQ_IDLE && q->free_list.count == 2);
            KCHECK(audio("capture") == 0);
        }
        // The second pass went on reading the source where the first one left it.
        KCHECK(audio("captured") >= 20000 && audio("overruns") == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("pcm_capture_start: not designated"), std::string::npos) << r.output;
}

// The host holds the audio model up for 60 ms (480 samples at 8 kHz, over seven FIFOs) right
// after a buffer came: when it runs again it hands what fell due to the DMA, which takes it, so
// nothing is lost: every buffer is the source's next 4000 bytes and no overrun is counted.
TEST(EacCapture, ALateModelStepLosesNoSamples) {
    TempFile src(".wav");
    sh("sox -n -r 8000 -c 1 -b 16 -e signed-integer " + src.path + " synth 3 whitenoise vol 0.8");
    std::string in = pcm_of(src.path);
    ASSERT_EQ(in.size(), 48000u);
    // In wall time: the host clock runs on while the model is held.
    sim::testing::RunOptions wall;
    wall.virtual_time = false;
    RunResult r = run_kernel([&] {
        boot_audio();
        control("audio capture " + src.path);
        eac_set_state(3, 0, 0, 80);
        AudioQueue* q = aq_capture_queue();
        KCHECK(pcm_capture_start() == 0);
        u32 got = 0;
        for (u32 n = 0; n < 6; n++) {
            KCHECK(aq_wait_full(q) == 0);
            u32 len = 0;
            AudioBuffer* b = aq_get_full(q, &len);
            KCHECK(len == 4000);
            if (memcmp(b->data, in.data() + got, len) != 0)
                fail("buffer %u differs from the source", n);
            got += len;
            aq_release(q, b);
            if (n == 1 || n == 3) {
                sim::blocking_begin();
                sim::models_lock();
                usleep(60000);
                sim::models_unlock();
                sim::blocking_end();
            }
        }
        aq_stop(q);
        for (int i = 0; i < 100 && eac_capture_running; i++)
            wait_ms(10);
        KCHECK(!eac_capture_running);
        KCHECK(audio("overruns") == 0);
        return 0;
    }, wall);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A route change away from mode 3 ends a running capture before it applies: the consumer sees
// the remaining buffers and the closed queue.
TEST(EacCapture, RouteChangeEndsTheCapture) {
    RunResult r = run_kernel([] {
        boot_audio();
        control("audio capture tone 440 8000");
        eac_set_state(3, 0, 0, 80);
        KCHECK(pcm_capture_start() == 0);
        static volatile u32 buffers, closed;
        kt::spawn(
            [](u32) -> u32 {
                AudioQueue* q = aq_capture_queue();
                while (aq_wait_full(q) == 0) {
                    u32 len;
                    aq_release(q, aq_get_full(q, &len));
                    buffers++;
                }
                closed = 1;
                aq_stop(q);
                return 0;
            },
            0, 12);
        wait_ms(700);
        KCHECK(buffers >= 2);
        eac_set_state(1, 0, 0, 80); // designation 1: waits for the capture thread
        KCHECK(!eac_capture_running && closed == 1 && eac_state.capture_designation == 1);
        KCHECK(audio("rate") == 44100);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

struct Seen {
    u64 at_ms;
    char text[64];
};
Seen g_events[16];
volatile u32 g_event_count;

u32 event_reader(u32) {
    for (;;) {
        char b[64];
        if (osEventNext(b, sizeof b) <= 0) continue;
        if (g_event_count < 16) {
            Seen& s = g_events[g_event_count];
            s.at_ms = ticks_now() / 6500;
            strcpy(s.text, b);
            g_event_count = g_event_count + 1;
        }
    }
}

} // namespace

// The jack's state is posted at start and after each change that outlasts 175 ms; bounces that
// end sooner post nothing.
TEST(EacHeadset, DebouncedJackEvents) {
    RunResult r = run_kernel([] {
        boot_audio();
        kt::spawn(event_reader, 0, 30);
        wait_ms(50);
        KCHECK(g_event_count == 1 && !strcmp(g_events[0].text, "AudioEvent headsetConnected 0"));
        KCHECK(eac_headset_connected() == 0);
        // A bounce of 50 ms and one of 150 ms (the line is armed again at 100 ms).
        for (u32 bounce : {50u, 150u}) {
            control("audio headset in");
            wait_ms(bounce);
            control("audio headset out");
            wait_ms(400);
            if (g_event_count != 1) fail("bounce of %u ms: %s", bounce, g_events[1].text);
        }
        u64 t0 = ticks_now() / 6500;
        control("audio headset in");
        wait_ms(400);
        KCHECK(g_event_count == 2 && !strcmp(g_events[1].text, "AudioEvent headsetConnected 1"));
        KCHECK(g_events[1].at_ms - t0 >= 175 && g_events[1].at_ms - t0 < 200);
        KCHECK(eac_headset_connected() == 1);
        control("audio headset out");
        wait_ms(400);
        KCHECK(g_event_count == 3 && !strcmp(g_events[2].text, "AudioEvent headsetConnected 0"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

long modem_command(u32 code, const char* key) {
    char line[32];
    snprintf(line, sizeof line, "modem command 0x%x", code);
    std::string r = sim::control_command(line);
    std::string k = std::string(key) + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("'%s': %s", line, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

u16 abb(u32 page, u32 reg) {
    u16 v = 0xFFFF;
    KCHECK(gsm_abb_read(page, reg, &v) == 0);
    return v;
}

} // namespace

// Each state through the route table: the modem's profile (sent only when it changes, and
// posted when confirmed), the ABB volume, the sample rate, the amplifier's line and register.
TEST(EacRoute, ProfileVolumeRateAndAmplifier) {
    std::string fw = modem_test::modem_file("gsm.raw");
    ASSERT_FALSE(fw.empty());
    ffstest::ScratchImage img;
    RunResult r = run_kernel([&] {
        boot_audio_with_modem(img.path, fw);
        kt::spawn(event_reader, 0, 30);
        struct Case {
            u32 mode, output, volume;
            s32 profile; // the profile the modem is asked for, -1: none sent
            u32 abb_volume, rate, amp;
            u16 amp_bits; // bits 1, 2 and 8 of ABB register 15
        };
        static const Case kCases[] = {
            {0, 0, 45, 1, 3, 44100, 0, 0},      // handset, table A
            {0, 0, 45, -1, 3, 44100, 0, 0},     // the same output again: no second request
            {0, 1, 100, 2, 44, 44100, 0, 0},    // headset, table B
            {0, 2, 0, 0, 55, 44100, 1, 0x6},    // loudspeaker, table C, amplifier
            {0, 3, 50, 3, 55, 8000, 0, 0},      // bheadset: voice rate, no volume table
            {0, 4, 80, 2, 38, 8000, 1, 0x106},  // extra gain; codec off: the rate stays
            {1, 0, 95, 1, 43, 44100, 0, 0},     // above the ninth bound: the tenth
            {2, 1, 30, 0, 0x70, 44100, 0, 0},   // mode 2: profile 0, fixed volume
            {3, 5, 30, -1, 0x70, 8000, 1, 0x6}, // mode 3: 8000 Hz
        };
        audioDeviceOpen(); // the initial route asks for profile 0
        wait_ms(5);
        KCHECK(eac_state.current_profile == 0 && g_event_count == 2);
        u32 events = 2;
        for (const Case& c : kCases) {
            long before = modem_command(GC_AUDIO_PROFILE_LOAD_REQ, "count");
            eac_set_state(c.mode, c.output, 0, c.volume);
            long sent = modem_command(GC_AUDIO_PROFILE_LOAD_REQ, "count") - before;
            if (c.profile < 0 ? sent != 0 : sent != 1)
                fail("mode %u output %u: %ld profile requests", c.mode, c.output, sent);
            if (c.profile >= 0) {
                KCHECK(modem_command(GC_AUDIO_PROFILE_LOAD_REQ, "octet4") == c.profile);
                KCHECK(eac_state.current_profile == c.profile);
                wait_ms(1);
                char want[48];
                snprintf(want, sizeof want, "AudioEvent profileChanged %d", c.profile);
                if (g_event_count != events + 1 || strcmp(g_events[events].text, want))
                    fail("mode %u output %u: no '%s'", c.mode, c.output, want);
                events++;
            }
            if (abb(1, 6) != c.abb_volume)
                fail("mode %u output %u volume %u: ABB %u", c.mode, c.output, c.volume, abb(1, 6));
            KCHECK(audio("rate") == long(c.rate));
            KCHECK(gpio_read(EAC_AMP_GPIO) == c.amp && audio("amp") == long(c.amp));
            KCHECK((abb(2, 15) & 0x106) == c.amp_bits);
            KCHECK(audio("route") == long(c.mode | c.output << 4));
        }
        // Output 5 selects the voice path; outputs 4 and 5 told the modem the output.
        KCHECK(audio("voice") == 1);
        KCHECK(modem_command(GC_AUDIO_OUTPUTCTL_REQ, "octet4") == (3 << 4 | 5));
        // Power-down: paths, voice bit and amplifier off, rate back to 44.1 kHz.
        eac_power_down();
        KCHECK(audio("powered") == 0 && audio("voice") == 0 && audio("rate") == 44100);
        KCHECK(gpio_read(EAC_AMP_GPIO) == 0 && (abb(2, 15) & 0x106) == 0);
        KCHECK(modem_command(GC_AUDIO_STEREO_CODEC_REQ, "octet4") == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The path state that the Java side and the factory tests ask for is the route's mode, output,
// option and volume: each request reaches the codec interface and the audio power at once,
// state 2 releasing the audio device and every other state holding it open. The factory tone
// asks for state 2 on the loudspeaker at volume 50 and plays its tone at that volume.
TEST(EacRoute, AudioStateRequests) {
    RunResult r = run_kernel([] {
        boot_audio();
        struct Case {
            u32 state, setting, flag, value;
            long route;
            u32 opened, amp;
        };
        static const Case kCases[] = {
            {0, 3, 1, 60, 0x130, 1, 0}, // the Bluetooth headset output: codec on at 8000 Hz
            {2, 1, 0, 70, 0x12, 0, 0},  // state 2: the device released, the route still applied
            {1, 2, 0, 85, 0x21, 1, 1},  // the loudspeaker with its amplifier
            {0, 0, 0, 30, 0x00, 1, 0},  // the codec interface off
        };
        for (const Case& c : kCases) {
            eac_setAudioState(c.state, c.setting, c.flag, c.value);
            EacAudioState back = eac_audioState();
            if (back.state != c.state || back.setting != c.setting || back.flag != c.flag ||
                back.value != c.value)
                fail("state %u: read back %u %u %u %u", c.state, back.state, back.setting,
                     back.flag, back.value);
            if (audio("route") != c.route || eac_state.device_opened != c.opened ||
                audio("amp") != long(c.amp))
                fail("state %u setting %u: route 0x%lx, opened %u, amp %ld", c.state, c.setting,
                     audio("route"), eac_state.device_opened, audio("amp"));
            KCHECK(eac_device->level == (c.opened ? 30 : 20));
            KCHECK(audio("powered") == (c.route & 0xF || (c.route >> 4 & 0xF) == 3 ? 1 : 0));
        }
        autotest_tone();
        EacAudioState tone = eac_audioState();
        KCHECK(tone.state == 2 && tone.setting == 2 && tone.flag == 0 && tone.value == 50);
        KCHECK(audio("route") == 0x22 && audio("amp") == 1 && eac_state.device_opened == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The route table and volume tables on their own, including the bounds.
TEST(EacRoute, TablesAtTheirBounds) {
    RunResult r = run_kernel([] {
        struct Case {
            u32 mode, output, voice, volume;
            bool codec;
            u32 rate, designation, profile, value;
        };
        static const Case kCases[] = {
            {0, 0, 0, 45, false, 44100, 0, 1, 3},  {0, 1, 0, 100, false, 44100, 0, 2, 44},
            {0, 2, 0, 0, false, 44100, 0, 0, 55},  {0, 0, 0, 10, false, 44100, 0, 1, 55},
            {0, 0, 0, 11, false, 44100, 0, 1, 67}, {0, 3, 0, 0, true, 8000, 0, 3, 0},
            {0, 5, 0, 0, true, 44100, 0, 3, 0},    {1, 2, 0, 150, true, 44100, 1, 0, 38},
            {2, 0, 0, 0, true, 44100, 1, 0, 0},    {2, 0, 1, 0, true, 8000, 1, 0, 0},
            {3, 2, 0, 0, true, 8000, 2, 0, 0},
        };
        for (const Case& c : kCases) {
            EacRoute rt = eac_route(c.mode, c.output, c.voice);
            if (rt.codec_on != c.codec || rt.rate != c.rate || rt.designation != c.designation ||
                rt.profile != c.profile)
                fail("mode %u output %u", c.mode, c.output);
            if (c.value && eac_volume_value(rt.volume_table, c.volume) != c.value)
                fail("mode %u output %u volume %u: %u", c.mode, c.output, c.volume,
                     eac_volume_value(rt.volume_table, c.volume));
            if (!c.value && c.mode <= 1 && rt.volume_table) fail("output %u: a table", c.output);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
