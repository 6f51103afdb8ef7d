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
            KCHECK(run_until([&] { return s.c->StreamState() == STREAM_PLAYING; }));
            wait_ms(100); // the stream plays a while
            s.c->Control()->Pause();
            KCHECK(run_until([&] { return node->count(MIO_CMD_PAUSE) == 1; }));
            KCHECK(node->last(MIO_CMD_PAUSE) == MIO_SUCCESS && s.c->StreamState() == STREAM_PAUSED);
            u64 paused_at = s.c->OutputPositionUs();
            wait_ms(pause_ms);
            KCHECK(s.c->OutputPositionUs() == paused_at);
            s.c->Control()->Start();
            KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 2; }));
            KCHECK(s.c->StreamState() == STREAM_PLAYING);
            pause_ms = 0;
        }
        u32 n = bytes - at < piece ? bytes - at : piece;
        s32 left =
            kit_trap_do([&] { s.t->writeAsync(1, 1, pcm + at, n, writes, &stamp, 0, nullptr); });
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
        s32 left =
            kit_trap_do([&] { s.t->writeAsync(3, 3, pcm + bytes, 0, writes, &stamp, 0, nullptr); });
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
    std::string made =
        sh("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1"
           " -f lavfi -i sine=frequency=660:sample_rate=44100:duration=1"
           " -filter_complex '[0][1]amerge=inputs=2' -ac 2 " +
           clip + " && ffmpeg -v error -y -i " + clip + " -ar " + std::to_string(k.rate) + " -ac " +
           std::to_string(k.channels) + " -f " + (k.bits == 8 ? "u8" : "s16le") + " " + raw);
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
    std::string check =
        sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/pcm_check.py play ") + wav + " " + raw +
           " " + std::to_string(k.rate) + " " + std::to_string(k.channels) + " " +
           std::to_string(k.bits) + " " + std::to_string(tolerance));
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

// A pause shows in the playback as one silence, and the clip's sound is all there once: nothing
// is lost or played twice around it; the position stands still while the stream is paused.
TEST(MediaAudioOutputTiming, PauseIsASilenceOfItsLength) {
    std::string wav = "/tmp/media_audio_pause_" + std::to_string(getpid()) + ".wav";
    static std::string played;
    played = wav;
    RunResult r = run_kernel([] {
        boot_audio();
        kit_sched_install("engine");
        control("audio playback " + played);
        // 1.5 s of a 1 kHz tone at 16000 Hz, mono.
        const u32 rate = 16000, frames = 24000;
        auto* data = static_cast<s16*>(kit_new_block(frames * 2 + 4));
        for (u32 i = 0; i < frames; i++)
            data[i] = s16((i % 16) < 8 ? 6000 : -6000);
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        KitClock clock;
        Playback s = set_up(node, &clock, rate, 1, 16, true);
        s.c->setClipDuration(1500);
        s.c->Control()->Start();
        KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 1; }));
        KCHECK(s.c->PauseDelay() == 0);
        u32 writes = write_all(s, node, reinterpret_cast<u8*>(data), frames * 2, 4096, frames, 400);
        KCHECK(run_until([&] { return node->completed_count == writes; }, 10000));
        wait_ms(300);
        s.c->Control()->Stop();
        KCHECK(run_until([&] { return node->count(MIO_CMD_STOP) == 1; }));
        // After the stop nothing more is heard: the WAV ends in silence.
        control("audio playback none");
        tear_down(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string check =
        sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/pcm_check.py gap ") + wav + " 400 1500");
    EXPECT_EQ(check.rfind("ok:", 0), 0u) << check;
    printf("pause: %s", check.c_str());
    unlink(wav.c_str());
}

// The component's own rules, on a stream of the engine: the buffer size by rate, the accepted
// rates, 8-bit widening, volume in percent, the pool of 12 writes, Start before the data and
// before the format, the pause delay of a short clip, and cancellation.
TEST(MediaAudioOutputRules, BufferSizesRatesAndWidening) {
    struct {
        u64 rate;
        u32 bytes;
    } sizes[] = {{8000, 4096},   {8001, 6144},   {16000, 6144},  {16001, 8192},
                 {24001, 10240}, {32000, 10240}, {32001, 12288}, {96000, 12288}};
    for (auto& z : sizes)
        EXPECT_EQ(VeltraAudioPlaybackPvmi::BufferBytes(z.rate), z.bytes) << z.rate;
    struct {
        u8 in;
        s16 out;
    } widen[] = {{0, -32768}, {127, -2}, {128, 0}, {255, 32512}};
    for (auto& w : widen)
        EXPECT_EQ(VeltraAudioPlaybackPvmi::Widen8(w.in), w.out) << int(w.in);
    RunResult r = run_kernel([] {
        kt::boot(true);
        kit_sched_install("engine");
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        KitClock clock;
        Playback s = set_up(node, &clock, 22050, 2, 16, true);
        // Rates outside 2000..96000 are ignored, yet mark the rate set; the bounds are taken.
        struct {
            u32 rate;
            u64 want;
        } rates[] = {{1999, 22050}, {96001, 22050}, {2000, 2000}, {96000, 96000}};
        for (auto& t : rates) {
            PvmiKvp k = kvp(kRateKey, t.rate);
            s.cap->setParametersSync(s.h, &k, 1, nullptr);
            KCHECK(s.c->SampleRate() == t.want);
        }
        // Without its value type the rate key is not taken; a bare key is not the base key's.
        PvmiKvp other[] = {
            kvp("x-pvmf/audio/render/sampling_rate;valtype=uint32_value_value", 8000),
            kvp("x-pvmf/audio/render/channels", 1)};
        s.cap->setParametersSync(s.h, other, 2, nullptr);
        KCHECK(s.c->SampleRate() == 96000 && s.c->Channels() == 2);
        // An unknown media format is the failed record.
        PvmiKvp formats[] = {kvp(kFormatKey, ptr_word("X-PCM8")),
                             kvp(kFormatKey, ptr_word("X-AMR"))};
        PvmiKvp* failed = nullptr;
        s.cap->setParametersSync(s.h, formats, 2, &failed);
        KCHECK(failed == &formats[1] && s.c->Bits() == 8);
        KCHECK(s.c->setPcmFormat(16, 1, 8000) && !s.c->setPcmFormat(12, 1, 8000) &&
               !s.c->setPcmFormat(16, 3, 8000) && !s.c->setPcmFormat(16, 1, 1999));
        tear_down(s);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaAudioOutputRules, StartWaitsForDataAndFormat) {
    RunResult r = run_kernel([] {
        boot_audio();
        kit_sched_install("engine");
        static s16 pcm[8000];
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        KitClock clock;
        // Init without the format: state 28; Start is reported at once and waits.
        Playback s = set_up(node, &clock, 8000, 1, 16, false);
        KCHECK(s.c->State() == AUDIO_ST_INCOMPLETE);
        s.c->Control()->Start();
        KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 1; }));
        KCHECK(node->last(MIO_CMD_START) == MIO_SUCCESS && s.c->State() == AUDIO_ST_INCOMPLETE);
        u32 stamp = 0;
        KCHECK(kit_trap_do([&] {
                   s.t->writeAsync(1, 1, reinterpret_cast<u8*>(pcm), 4000, 0, &stamp, 0, nullptr);
               }) == 0);
        kit_sched_run(kit_sched_current(), true);
        KCHECK(!s.c->Stream());
        // The last key completes the format: the output starts, without a second report.
        PvmiKvp keys[] = {kvp(kRateKey, 8000), kvp(kChannelsKey, 1),
                          kvp(kFormatKey, ptr_word("X-PCM16"))};
        s.cap->setParametersSync(s.h, keys, 3, nullptr);
        KCHECK(run_until([&] { return s.c->State() == AUDIO_ST_STARTED; }));
        KCHECK(node->count(MIO_CMD_START) == 1 && s.c->StreamState() == STREAM_PLAYING);
        // Volume in percent over the stream's 0-127.
        KCHECK(s.c->setVolume(50) == 49 && s.c->getVolume() == 49);
        KCHECK(s.c->setVolume(100) == 100 && snd_streamGetVolume(s.c->Stream()) == 127);
        // A short clip (less PCM than one buffer) makes a Pause wait 250 ms first.
        KCHECK(s.c->PauseDelay() == AUDIO_SHORT_CLIP_PAUSE_MS);
        u64 before = oscl_time_now_ms();
        s.c->Control()->Pause();
        KCHECK(oscl_time_now_ms() - before >= 250);
        KCHECK(run_until([&] { return node->count(MIO_CMD_PAUSE) == 1; }));
        s.c->Control()->Stop();
        KCHECK(run_until([&] { return node->count(MIO_CMD_STOP) == 1; }));
        tear_down(s);
        // Start before any data: reported at once, the stream waits for the first write.
        TestNode* second = new (kit_new_block(sizeof(TestNode))) TestNode();
        Playback t = set_up(second, &clock, 8000, 1, 16, true);
        t.c->Control()->Start();
        KCHECK(run_until([&] { return second->count(MIO_CMD_START) == 1; }));
        KCHECK(second->last(MIO_CMD_START) == MIO_SUCCESS && !t.c->Stream());
        KCHECK(kit_trap_do([&] {
                   t.t->writeAsync(1, 1, reinterpret_cast<u8*>(pcm), 4000, 0, &stamp, 0, nullptr);
               }) == 0);
        KCHECK(run_until([&] { return t.c->StreamState() == STREAM_PLAYING; }));
        KCHECK(second->count(MIO_CMD_START) == 1 && t.c->State() == AUDIO_ST_STARTED);
        // A query while playing is reported and leaves the state as it was.
        const MioUuid unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
        void* none = nullptr;
        t.c->Control()->QueryInterface(unknown, &none);
        KCHECK(run_until([&] { return second->count(MIO_CMD_QUERY_INTERFACE) == 3; }));
        KCHECK(second->last(MIO_CMD_QUERY_INTERFACE) == MIO_FAILURE && !none);
        KCHECK(t.c->State() == AUDIO_ST_STARTED);
        t.c->Control()->Stop();
        KCHECK(run_until([&] { return second->count(MIO_CMD_STOP) == 1; }));
        tear_down(t);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaAudioOutputRules, PoolOfWritesAndCancellation) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        kit_sched_install("engine");
        static u8 pcm[13 * 100];
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        KitClock clock;
        Playback s = set_up(node, &clock, 8000, 1, 16, true);
        u32 stamp = 0;
        // With the clock stopped data is refused (an end of data is not).
        s.ext->ClockStopped();
        u32 updates = node->status_updates;
        KCHECK(kit_trap_do([&] { s.t->writeAsync(1, 1, pcm, 100, 0, &stamp, 0, nullptr); }) ==
               KIT_LEAVE_BUSY);
        s.ext->ClockStarted();
        KCHECK(node->status_updates == updates + 1);
        // Twelve writes are taken; the 13th leaves with -12.
        for (u32 i = 0; i < 12; i++)
            KCHECK(kit_trap_do([&] {
                       s.t->writeAsync(1, 1, pcm + i * 100, 100, i, &stamp, 0, nullptr);
                   }) == 0);
        KCHECK(kit_trap_do([&] {
                   s.t->writeAsync(1, 1, pcm + 1200, 100, 12, &stamp, 0, nullptr);
               }) == KIT_LEAVE_BUSY);
        KCHECK(s.c->QueuedBytes() == 1200);
        // DiscardData hands every queued write back, in order; the next drain tells the node
        // it may write again.
        s.c->Control()->DiscardData();
        // A DiscardData cannot be cancelled (104); an id other than the current one is 113.
        KCHECK(kit_trap_do([&] { s.c->Control()->CancelCommand(MIO_CMD_DISCARD); }) ==
               KIT_LEAVE_NOT_CANCELLABLE);
        KCHECK(kit_trap_do([&] { s.c->Control()->CancelCommand(MIO_CMD_STOP); }) ==
               KIT_LEAVE_NOT_PENDING);
        KCHECK(run_until([&] { return node->count(MIO_CMD_DISCARD) == 1; }));
        KCHECK(node->completed_count == 12 && s.c->QueuedBytes() == 0);
        for (u32 i = 0; i < 12; i++)
            KCHECK(node->contexts[i] == pcm + i * 100);
        updates = node->status_updates;
        s.c->NotifierRun(nullptr);
        KCHECK(node->status_updates == updates + 1);
        KCHECK(kit_trap_do(
                   [&] { s.t->writeAsync(1, 1, pcm + 1200, 100, 12, &stamp, 0, nullptr); }) == 0);
        // Nothing pending: cancellations leave with 113.
        KCHECK(kit_trap_do([&] { s.c->Control()->CancelAllCommands(); }) == KIT_LEAVE_NOT_PENDING);
        // A cancelled Stop: -2 for it, then 1 for the cancellation, and the state as before.
        u32 state = s.c->State();
        s.c->Control()->Stop();
        KCHECK(s.c->Control()->CancelCommand(MIO_CMD_STOP) == MIO_CMD_CANCEL);
        KCHECK(run_until([&] { return node->count(MIO_CMD_CANCEL) == 1; }));
        KCHECK(node->last(MIO_CMD_STOP) == MIO_CANCELLED &&
               node->last(MIO_CMD_CANCEL) == MIO_SUCCESS);
        KCHECK(node->reports[node->report_count - 2].command_id == MIO_CMD_STOP);
        KCHECK(s.c->State() == state);
        // Cancel all of a Pause: -2, then the cancel-all report.
        s.c->Control()->Pause();
        KCHECK(s.c->Control()->CancelAllCommands() == MIO_CMD_CANCEL_ALL);
        KCHECK(run_until([&] { return node->count(MIO_CMD_CANCEL_ALL) == 1; }));
        KCHECK(node->last(MIO_CMD_PAUSE) == MIO_CANCELLED && s.c->State() == state);
        tear_down(s);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A write that ends inside a frame keeps its part of the frame until the next write brings the
// rest; a part left in front of the end of data is dropped, and both writes still come back.
// The fill callback is called as the engine's output thread calls it.
TEST(MediaAudioOutputRules, PartialFramesWaitForTheirRest) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        kit_sched_install("engine");
        struct Format {
            u32 channels, bits;
        } formats[] = {{1, 16}, {2, 16}, {2, 8}};
        for (auto& f : formats) {
            TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
            KitClock clock;
            Playback s = set_up(node, &clock, 8000, f.channels, f.bits, true);
            u32 in_frame = f.channels * f.bits / 8;
            // Eight frames of distinct samples, written as 1.5 frames, then the rest.
            static u8 pcm[64];
            for (u32 i = 0; i < sizeof pcm; i++)
                pcm[i] = u8(17 * i + 3);
            u32 stamp = 0, first = in_frame + in_frame / 2, total = 8 * in_frame;
            KCHECK(kit_trap_do([&] { s.t->writeAsync(1, 1, pcm, first, 0, &stamp, 0, nullptr); }) ==
                   0);
            static s16 out[64];
            SndStreamInfo info = {nullptr, ptr_word(s.c),  out, 32, 8000u << 16,
                                  16,      u8(f.channels), 0,   0};
            KCHECK(VeltraAudioPlaybackPvmi::StreamCallback(0, SND_STREAM_DATA, &info) == 0);
            KCHECK(info.length == 1 && s.c->QueuedBytes() == first - in_frame);
            KCHECK(kit_trap_do([&] {
                       s.t->writeAsync(1, 1, pcm + first, total - first, 1, &stamp, 0, nullptr);
                   }) == 0);
            SndStreamInfo more = info;
            more.data = out + f.channels;
            more.length = 32;
            KCHECK(VeltraAudioPlaybackPvmi::StreamCallback(0, SND_STREAM_DATA, &more) == 0);
            KCHECK(more.length == 7 && s.c->QueuedBytes() == 0);
            // What was played is what was sent, sample for sample.
            for (u32 i = 0; i < 8 * f.channels; i++) {
                s16 want = f.bits == 8 ? VeltraAudioPlaybackPvmi::Widen8(pcm[i])
                                       : s16(pcm[2 * i] | pcm[2 * i + 1] << 8);
                if (out[i] != want)
                    fail("%u/%u sample %u: %d, sent %d", f.channels, f.bits, i, out[i], want);
            }
            // Half a frame, then the end of data: the half is dropped, the end completes.
            KCHECK(kit_trap_do([&] {
                       s.t->writeAsync(1, 1, pcm + 40, in_frame / 2, 2, &stamp, 0, nullptr);
                   }) == 0);
            KCHECK(kit_trap_do(
                       [&] { s.t->writeAsync(3, 3, pcm + 60, 0, 3, &stamp, 0, nullptr); }) == 0);
            SndStreamInfo tail = info;
            tail.length = 32;
            KCHECK(VeltraAudioPlaybackPvmi::StreamCallback(0, SND_STREAM_DATA, &tail) == 0);
            KCHECK(run_until([&] { return node->completed_count == 4; }));
            KCHECK(node->contexts[2] == pcm + 40 && node->contexts[3] == pcm + 60);
            KCHECK(s.c->QueuedBytes() == 0);
            tear_down(s);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
