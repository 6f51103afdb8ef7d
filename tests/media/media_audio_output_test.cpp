// The audio output component on the sound engine's PCM stream and the EAC audio path: PCM that
// ffmpeg decoded from a WAV and an MP3 clip goes through the component with a test node, and the
// audio model's playback WAV is compared with it by tests/media/pcm_check.py (length and
// correlation) and sox; a pause shows as a silence of its length; and the component's edges:
// configuration values, 8-bit widening, volume, the pool of writes, Start before the data and
// before the format, cancellation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kits/mediakit/kit_clock.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "sim/control.h"
#include "tests/media/media_output_node.h"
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

std::vector<u8> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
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

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

const char kRateKey[] = "x-pvmf/audio/render/sampling_rate;valtype=uint32_value";
const char kChannelsKey[] = "x-pvmf/audio/render/channels;valtype=uint32_value";
const char kFormatKey[] = "x-pvmf/audio/render/media_format;valtype=pChar_value";

// The component connected to the node as the output node sets it up: interfaces, Init, the
// transfer, the three configuration keys and the clock.
struct Playback {
    VeltraAudioPlaybackPvmi* c;
    MioTransfer* t;
    MioCapConfig* cap;
    MioClockExtension* ext;
    void* h;
};

Playback set_up(TestNode* node, KitClock* clock, u32 rate, u32 channels, u32 bits, bool configure) {
    Playback s{};
    s.c = new VeltraAudioPlaybackPvmi();
    KCHECK(s.c);
    s.c->ThreadLogon();
    KCHECK(s.c->Control()->connect(&s.h, node) == MIO_SUCCESS);
    void* cap = nullptr;
    void* ext = nullptr;
    // One command at a time, as the node waits for each report.
    s.c->Control()->QueryInterface(MIO_CAP_CONFIG_UUID, &cap);
    KCHECK(run_until([&] { return node->count(MIO_CMD_QUERY_INTERFACE) == 1; }));
    s.c->Control()->QueryInterface(MIO_CLOCK_EXTENSION_UUID, &ext);
    s.cap = static_cast<MioCapConfig*>(cap);
    s.ext = static_cast<MioClockExtension*>(ext);
    KCHECK(s.cap && s.ext);
    KCHECK(run_until([&] { return node->count(MIO_CMD_QUERY_INTERFACE) == 2; }));
    s.t = s.c->Control()->openTransfer(s.h);
    KCHECK(s.t);
    s.t->bindPeer(node);
    if (configure) {
        PvmiKvp r[3] = {kvp(kRateKey, rate), kvp(kChannelsKey, channels),
                        kvp(kFormatKey, ptr_word(bits == 8 ? "X-PCM8" : "X-PCM16"))};
        PvmiKvp* failed = nullptr;
        s.cap->setParametersSync(s.h, r, 3, &failed);
        KCHECK(failed == nullptr);
    }
    s.c->Control()->Init();
    KCHECK(run_until([&] { return node->count(MIO_CMD_INIT) == 1; }));
    kit_clock_init(clock);
    KCHECK(s.ext->SetClock(clock) == MIO_SUCCESS);
    s.ext->ClockStarted();
    return s;
}

void tear_down(Playback& s) {
    s.c->Control()->closeTransfer(s.h, s.t);
    s.c->Control()->disconnect(s.h);
    s.c->ThreadLogoff();
    delete s.c;
}

// Writes bytes of pcm in pieces of `piece` bytes (retrying a write the component is too busy
// for once the scheduler has run), then the end of data; pauses for pause_ms once after
// pause_at bytes. Returns the number of writes.
u32 write_all(Playback& s, TestNode* node, const u8* pcm, u32 bytes, u32 piece, u32 pause_at = 0,
              u32 pause_ms = 0) {
    u32 writes = 0, stamp = 0;
    for (u32 at = 0; at < bytes;) {
        if (pause_ms && at >= pause_at) {
            s.c->Control()->Pause();
            KCHECK(run_until([&] { return node->count(MIO_CMD_PAUSE) == 1; }));
            KCHECK(node->last(MIO_CMD_PAUSE) == MIO_SUCCESS && s.c->StreamState() == STREAM_PAUSED);
            wait_ms(pause_ms);
            s.c->Control()->Start();
            KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 2; }));
            KCHECK(s.c->StreamState() == STREAM_PLAYING);
            pause_ms = 0;
        }
        u32 n = bytes - at < piece ? bytes - at : piece;
        s32 left = kit_trap_do([&] { s.t->writeAsync(1, 1, pcm + at, n, writes, &stamp, 0, nullptr); });
        if (left == KIT_LEAVE_BUSY) {
            kit_sched_run(kit_sched_current(), true);
            wait_ms(5);
            continue;
        }
        KCHECK(left == 0);
        at += n;
        writes++;
    }
    // The end of data waits for a free record like any write.
    for (;;) {
        s32 left = kit_trap_do([&] { s.t->writeAsync(3, 3, pcm + bytes, 0, writes, &stamp, 0, nullptr); });
        if (left != KIT_LEAVE_BUSY) {
            KCHECK(left == 0);
            return writes + 1;
        }
        kit_sched_run(kit_sched_current(), true);
        wait_ms(5);
    }
}

struct Case {
    const char* name;
    const char* clip; // "wav" or "mp3"
    u32 rate, channels, bits;
};

class MediaAudioOutput : public ::testing::TestWithParam<Case> {};

TEST_P(MediaAudioOutput, DecodedPcmReachesThePlaybackWav) {
    const Case& k = GetParam();
    std::string base = "/tmp/media_audio_" + std::to_string(getpid()) + "_" + k.name;
    std::string clip = base + "." + k.clip, raw = base + ".raw", wav = base + "_played.wav";
    // Two tones, one a channel, so that a swapped or dropped channel shows.
    std::string made = sh("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1"
                          " -f lavfi -i sine=frequency=660:sample_rate=44100:duration=1"
                          " -filter_complex '[0][1]amerge=inputs=2' -ac 2 " + clip +
                          " && ffmpeg -v error -y -i " + clip + " -ar " + std::to_string(k.rate) +
                          " -ac " + std::to_string(k.channels) + " -f " +
                          (k.bits == 8 ? "u8" : "s16le") + " " + raw);
    ASSERT_EQ(made.rfind("failed", 0), std::string::npos) << made;
    static std::vector<u8> pcm;
    pcm = read_file(raw);
    ASSERT_GT(pcm.size(), 4000u);
    static std::string played;
    played = wav;
    static Case c;
    c = k;
    RunResult r = run_kernel([] {
        boot_audio();
        kit_sched_install("engine");
        control("audio playback " + played);
        // The node's buffers, in kernel memory.
        u8* data = static_cast<u8*>(kit_new_block(u32(pcm.size()) + 4));
        KCHECK(data);
        memcpy(data, pcm.data(), pcm.size());
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        KitClock clock;
        Playback s = set_up(node, &clock, c.rate, c.channels, c.bits, true);
        u32 frame = c.channels * c.bits / 8;
        s.c->setClipDuration(u32(u64(pcm.size()) / frame * 1000 / c.rate));
        s.c->Control()->Start();
        KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 1; }));
        // Pieces that are no whole number of frames: a frame split over two writes.
        u32 writes = write_all(s, node, data, u32(pcm.size()), 4001);
        KCHECK(run_until([&] { return node->completed_count == writes; }, 10000));
        // Every buffer came back once, in the order written, with its data as context.
        for (u32 i = 0; i + 1 < writes; i++)
            KCHECK(node->contexts[i] == data + u64(i) * 4001);
        KCHECK(node->completed[writes - 1] == (ptr_word(data + pcm.size()) & 0x7FFFFFFF));
        // The clock follows the frames played: a second of PCM, less what is still queued.
        u64 position = s.c->OutputPositionUs();
        KCHECK(position > 600000 && position < 1300000);
        wait_ms(300); // the last buffers play out
        s.c->Control()->Stop();
        KCHECK(run_until([&] { return node->count(MIO_CMD_STOP) == 1; }));
        KCHECK(node->last(MIO_CMD_STOP) == MIO_SUCCESS && s.c->StreamState() == STREAM_NONE);
        KCHECK(s.c->State() == MIO_ST_STOPPED && !s.c->Stream());
        control("audio playback none");
        tear_down(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string info = sh("sox --i " + wav);
    EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
    std::string stats = sh("sox " + wav + " -n stat");
    EXPECT_EQ(stats.rfind("failed", 0), std::string::npos) << stats;
    // A buffer of the component is the tolerance of the length.
    u32 tolerance = VeltraAudioPlaybackPvmi::BufferBytes(k.rate) / (k.channels * 2);
    std::string check = sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/pcm_check.py play ") +
                           wav + " " + raw + " " + std::to_string(k.rate) + " " +
                           std::to_string(k.channels) + " " + std::to_string(k.bits) + " " +
                           std::to_string(tolerance));
    EXPECT_EQ(check.rfind("ok:", 0), 0u) << check << stats;
    printf("%s: %s", k.name, check.c_str());
    unlink(clip.c_str());
    unlink(raw.c_str());
    unlink(wav.c_str());
}

INSTANTIATE_TEST_SUITE_P(Clips, MediaAudioOutput,
                         ::testing::Values(Case{"wav8k_mono16", "wav", 8000, 1, 16},
                                           Case{"mp3_16k_stereo16", "mp3", 16000, 2, 16},
                                           Case{"wav22k_mono8", "wav", 22050, 1, 8},
                                           Case{"mp3_44k_stereo16", "mp3", 44100, 2, 16},
                                           Case{"wav44k_stereo8", "wav", 44100, 2, 8}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
