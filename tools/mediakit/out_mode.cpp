// mediakit out: the media output components driven by the kit's output node on the simulated
// handset, so that they can be heard and seen: PCM of a WAV file through the audio output into
// the audio model's playback WAV, or YUV 4:2:0 frames through the video output onto the LCD,
// saved as a PNG.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kits/mediakit/output_node.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/input/input.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "ruda/pvmedia/mio/video_output.h"
#include "sim/control.h"
#include "tests/media/media_screen.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/mediakit/out_mode.h"
#include "tools/mediakit/run_result.h"

namespace {

constexpr const char* kUsage =
    "usage: mediakit out audio IN.wav --playback OUT.wav\n"
    "       mediakit out video FRAMES.yuv WIDTH HEIGHT [--rotate 0|270] OUT.png\n"
    "Drives a media output component with the media kit's output node on the simulated\n"
    "handset (virtual time):\n"
    "  audio   the PCM of IN.wav (8 or 16 bits, mono or stereo, 2000 to 96000 Hz) goes through\n"
    "          the audio output component and the sound engine to the audio model, whose\n"
    "          playback (the engine's 16-bit stereo at its own rate) is written to OUT.wav\n"
    "  video   the planar YUV 4:2:0 frames of FRAMES.yuv (WIDTH x HEIGHT, even, at most 220)\n"
    "          are drawn one after the other by the video output component into a screen\n"
    "          component's surface; the LCD after the last one is saved as OUT.png. With\n"
    "          --rotate 270 the target is the whole screen, where a landscape picture is drawn\n"
    "          turned; with 0 (the default) it is a band of the frame's height, centred\n"
    "  --help  this text\n"
    "Exit status 0 when the media went through, 1 when it failed, 2 for bad arguments.\n";

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    sim::blocking_begin();
    ssize_t ignored = write(1, line, size_t(n < 0 ? 0 : n > 511 ? 511 : n));
    (void)ignored;
    sim::blocking_end();
}

std::vector<u8> g_media;
std::string g_output;
bool g_audio;
u32 g_rate, g_channels, g_bits, g_width, g_height, g_rotate;

u32 le(const u8* p, u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; i++)
        v |= u32(p[i]) << (8 * i);
    return v;
}

// The PCM of a RIFF WAVE file (format 1): every chunk is checked against the file's length.
std::string read_wav(const std::vector<u8>& f, std::vector<u8>* pcm) {
    if (f.size() < 12 || memcmp(f.data(), "RIFF", 4) || memcmp(f.data() + 8, "WAVE", 4))
        return "not a RIFF WAVE file";
    bool format = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        u32 size = le(&f[at + 4], 4);
        if (size > f.size() - at - 8) size = u32(f.size() - at - 8); // a cut last chunk
        const u8* body = &f[at + 8];
        if (!memcmp(&f[at], "fmt ", 4)) {
            if (size < 16 || le(body, 2) != 1) return "not PCM";
            g_channels = le(body + 2, 2);
            g_rate = le(body + 4, 4);
            g_bits = le(body + 14, 2);
            format = true;
        } else if (!memcmp(&f[at], "data", 4)) {
            if (!format) return "data before the format";
            pcm->assign(body, body + size);
            return "";
        }
        at += 8 + size + (size & 1);
    }
    return "no data chunk";
}

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) sim::testing::fail("'%s': %s", line.c_str(), r.c_str());
}

void buffer_done(void*, const u8*) {}

int play_audio() {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    devicemgr_init();
    dma_init();
    osEventInit();
    audio_init();
    eac_init();
    kit_sched_install("engine");
    control("audio playback " + g_output);
    u32 bytes = u32(g_media.size());
    u8* pcm = static_cast<u8*>(kit_new_block(bytes + 1));
    if (!pcm) return 1;
    memcpy(pcm, g_media.data(), bytes);
    auto* c = new VeltraAudioPlaybackPvmi();
    auto* node = new (kit_new_block(sizeof(PVMediaOutputNode)))
        PVMediaOutputNode(c->Control(), buffer_done, nullptr);
    if (node->Open() != MIO_SUCCESS) {
        out("the output node could not open the audio output\n");
        return 1;
    }
    static const char rate_key[] = "x-pvmf/audio/render/sampling_rate;valtype=uint32_value";
    static const char channels_key[] = "x-pvmf/audio/render/channels;valtype=uint32_value";
    static const char format_key[] = "x-pvmf/audio/render/media_format;valtype=pChar_value";
    PvmiKvp keys[3] = {};
    keys[0].key = ptr_word(rate_key);
    keys[0].value[0] = g_rate;
    keys[1].key = ptr_word(channels_key);
    keys[1].value[0] = g_channels;
    keys[2].key = ptr_word(format_key);
    keys[2].value[0] = ptr_word(g_bits == 8 ? "X-PCM8" : "X-PCM16");
    node->Configure(keys, 3);
    u32 frame = g_channels * g_bits / 8;
    c->setClipDuration(u32(u64(bytes / frame) * 1000 / g_rate));
    if (node->Start() != MIO_SUCCESS) {
        out("Start failed\n");
        return 1;
    }
    u32 writes = 0;
    for (u32 at = 0; at < bytes; at += 4096) {
        while (!node->Write(pcm + at, bytes - at < 4096 ? bytes - at : 4096, 0))
            node->Drain(5);
        writes++;
    }
    node->WriteEnd(pcm + bytes);
    bool drained = node->Drain(u32(u64(bytes / frame) * 1000 / g_rate) + 5000);
    u64 position = c->OutputPositionUs();
    sleep_ticks(300 * 6500); // the last buffers play out
    s32 stopped = node->Stop();
    control("audio playback none");
    out("played %u bytes in %u writes at %u Hz, %u channels, %u bits; position %llu ms; stop %d\n",
        bytes, writes, g_rate, g_channels, g_bits, (unsigned long long)(position / 1000), stopped);
    node->Close();
    delete c;
    return drained && stopped == MIO_SUCCESS ? 0 : 1;
}

int draw_video() {
    kt::boot(true);
    cache_ops_init();
    input_system_queue_init();
    con_attach();
    grl_set_screen_target(con_surface()->renderer, 0, 0, 0);
    kit_sched_install("engine");
    make_surface();
    if (g_rotate == 0) { // a band of the frame's height across the screen
        g_target.height = s32(g_height);
        g_target.origin_y = s32(SH - g_height) / 2;
    }
    u32 size = g_width * g_height * 3 / 2;
    u32 frames = u32(g_media.size() / size);
    u8* data = static_cast<u8*>(kit_new_block(frames * size + 1));
    if (!data) return 1;
    memcpy(data, g_media.data(), frames * size);
    auto* c = new VeltraVideoPlaybackPvmi();
    auto* node = new (kit_new_block(sizeof(PVMediaOutputNode)))
        PVMediaOutputNode(c->Control(), buffer_done, nullptr);
    if (node->Open() != MIO_SUCCESS) {
        out("the output node could not open the video output\n");
        return 1;
    }
    static const char* const keys[] = {"x-pvmf/video/render/width;valtype=uint32_value",
                                       "x-pvmf/video/render/height;valtype=uint32_value",
                                       "x-pvmf/video/render/display_width;valtype=uint32_value",
                                       "x-pvmf/video/render/display_height;valtype=uint32_value"};
    u32 values[] = {g_width, g_height, g_width, g_height};
    PvmiKvp kvp[4] = {};
    for (u32 i = 0; i < 4; i++) {
        kvp[i].key = ptr_word(keys[i]);
        kvp[i].value[0] = values[i];
    }
    if (node->Configure(kvp, 4) != MIO_SUCCESS) {
        out("the video output refused the frame size %ux%u\n", g_width, g_height);
        return 1;
    }
    c->attachDisplay(&g_target, 0);
    node->Start();
    for (u32 i = 0; i < frames; i++) {
        node->Write(data + u64(i) * size, size, i * 100);
        kit_sched_run(kit_sched_current(), true);
    }
    node->WriteEnd(data + u64(frames) * size);
    node->Drain(2000);
    std::string reply = sim::control_command("lcd screenshot " + g_output);
    node->Stop();
    out("drew %u of %u frames %ux%u rotation %u; %s\n", c->Drawn(), frames, g_width, g_height,
        c->EffectiveRotation(), reply.c_str());
    node->Close();
    u32 drawn = c->Drawn();
    delete c;
    return drawn == frames && reply.rfind("ok", 0) == 0 ? 0 : 1;
}

bool parse_number(const char* s, u32 most, u32* v) {
    char* end = nullptr;
    unsigned long n = strtoul(s, &end, 10);
    if (!*s || *end || n > most) return false;
    *v = u32(n);
    return true;
}

} // namespace

int mediakit_out_main(int argc, char** argv) {
    if (argc >= 3 && (!strcmp(argv[2], "--help") || !strcmp(argv[2], "-h"))) {
        fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> a(argv + 2, argv + argc);
    bool audio = a.size() == 4 && a[0] == "audio" && a[2] == "--playback";
    bool video = (a.size() == 5 || (a.size() == 7 && a[4] == "--rotate")) && a[0] == "video";
    if (!audio && !video) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(a[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mediakit: cannot read %s\n", a[1].c_str());
        return 2;
    }
    std::vector<u8> file((std::istreambuf_iterator<char>(in)), {});
    g_audio = audio;
    if (audio) {
        std::string why = read_wav(file, &g_media);
        if (why.empty() && ((g_bits != 8 && g_bits != 16) || (g_channels != 1 && g_channels != 2) ||
                            g_rate < 2000 || g_rate > 96000))
            why = "a format the audio output does not play";
        if (why.empty() && g_media.size() < g_channels * g_bits / 8) why = "no whole frame";
        if (!why.empty()) {
            fprintf(stderr, "mediakit: %s: %s\n", a[1].c_str(), why.c_str());
            return 2;
        }
        g_output = a[3];
    } else {
        if (!parse_number(a[2].c_str(), 220, &g_width) ||
            !parse_number(a[3].c_str(), 220, &g_height) || !g_width || !g_height || (g_width & 1) ||
            (g_height & 1) ||
            (a.size() == 7 &&
             (!parse_number(a[5].c_str(), 270, &g_rotate) || (g_rotate != 0 && g_rotate != 270)))) {
            fputs(kUsage, stderr);
            return 2;
        }
        if (file.size() < g_width * g_height * 3 / 2) {
            fprintf(stderr, "mediakit: %s holds no whole %ux%u frame\n", a[1].c_str(), g_width,
                    g_height);
            return 2;
        }
        g_media = std::move(file);
        g_output = a.back();
    }
    sim::testing::RunOptions options;
    options.timeout_s = 600;
    sim::testing::RunResult r =
        sim::testing::run_kernel([] { return g_audio ? play_audio() : draw_video(); }, options);
    return mediakit::finish_run(r, 0);
}
