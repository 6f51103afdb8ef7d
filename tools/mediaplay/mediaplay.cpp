// mediaplay: one clip through a player handle on the simulated handset. The clip is put on the
// handset's RAM file system and read from there through the media file layer, or it is an RTSP
// stream that the handset reaches over its USB Ethernet link and the kernel's IP stack; the
// handle's engine thread demultiplexes and decodes it and plays it through the audio output
// (into the audio model's playback WAV) and the video output (onto the LCD).
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kits/mediakit/oscl.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/player/veltra_player.h"
#include "sim/control.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_peer.h"
#include "tests/media/media_player_rig.h"
#include "tests/media/media_stream_rig.h"

namespace {

constexpr const char* kUsage =
    "usage: mediaplay [--info] [--wav OUT.wav] [--seconds N] CLIP\n"
    "       mediaplay --tap IFACE [--info] [--wav OUT.wav] [--seconds N] rtsp://HOST[:PORT]/PATH\n"
    "Plays CLIP (an MPEG-4/3GP, MP3 or WAV file) through one player handle on the simulated\n"
    "handset (virtual time). The clip is copied onto the handset's RAM file system and read\n"
    "from there by the media file layer.\n"
    "An rtsp:// URL is played as a stream (wall time): the handset's USB Ethernet link is\n"
    "bridged to the TAP device IFACE, which the caller has made and given the host's address\n"
    "(192.168.254.2/24; the handset is 192.168.254.1), and every endpoint is approved.\n"
    "  --info         prints what the player reads of the clip, one 'name value' per line:\n"
    "                 duration_ms (-1 for a stream, whose duration is known once played),\n"
    "                 format (mpeg4, mp3, wav, rtsp), audio, video (1 or 0),\n"
    "                 frame_rate (0 for a stream), width, height, artist, title, copyright, date\n"
    "  --wav OUT.wav  the audio model's playback (16-bit stereo at the sound engine's rate)\n"
    "                 goes to OUT.wav; the video is drawn on the LCD\n"
    "  --seconds N    stops after N seconds of media time (default: the clip's end, or 3 s\n"
    "                 without progress)\n"
    "  --help         this text\n"
    "Without --info the clip is played. The player's events are printed as 'event CODE VALUE'.\n"
    "Exit status 0 when the clip was read (and played), 1 when the player refused or failed\n"
    "(the status is printed), 2 for bad arguments.\n";

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    sim::blocking_begin();
    ssize_t ignored = write(1, line, size_t(n < 0 ? 0 : n > 1023 ? 1023 : n));
    (void)ignored;
    sim::blocking_end();
}

std::vector<u8> g_clip;
std::string g_wav, g_url, g_tap;
bool g_info;
u32 g_seconds;
u32 g_kind;

const char* format_name(u32 kind) {
    switch (kind) {
    case PLAYER_CLIP_MPEG4:
        return "mpeg4";
    case PLAYER_CLIP_MP3:
        return "mp3";
    case PLAYER_CLIP_WAV:
        return "wav";
    default:
        return "rtsp";
    }
}

// The clip's kind from its first bytes.
u32 kind_of(const std::vector<u8>& c) {
    if (c.size() >= 12 && !memcmp(c.data(), "RIFF", 4) && !memcmp(c.data() + 8, "WAVE", 4))
        return PLAYER_CLIP_WAV;
    if (c.size() >= 8 && !memcmp(c.data() + 4, "ftyp", 4)) return PLAYER_CLIP_MPEG4;
    return PLAYER_CLIP_MP3;
}

// A string as UTF-8 text (encodings 2 and 3 are UTF-16 big-endian and the engine's units).
std::string text_of(const u8* b, u32 length, u32 encoding) {
    std::string s;
    if (!b) return "";
    if (encoding <= 1) return std::string(reinterpret_cast<const char*>(b), length);
    for (u32 i = 0; i + 1 < length; i += 2) {
        u32 c = encoding == 2 ? u32(b[i]) << 8 | b[i + 1] : u32(b[i]) | u32(b[i + 1]) << 8;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
            u32 lo =
                encoding == 2 ? u32(b[i + 2]) << 8 | b[i + 3] : u32(b[i + 2]) | u32(b[i + 3]) << 8;
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | c >> 6);
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | c >> 12);
            s += char(0x80 | (c >> 6 & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | c >> 18);
            s += char(0x80 | (c >> 12 & 0x3F));
            s += char(0x80 | (c >> 6 & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) sim::testing::fail("'%s': %s", line.c_str(), r.c_str());
}

veltra_player* g_player;
volatile bool g_ended;

// The event reader: prints every event until the stream ends.
u32 read_events(u32) {
    for (;;) {
        PlayerEvent e = veltra_player_next_event(g_player);
        out("event %u %lld\n", e.code, (long long)e.value);
        if (e.code == PLAYER_EVENT_END_OF_MEDIA_2 || e.code == PLAYER_EVENT_ERROR) g_ended = true;
        if (e.code == PLAYER_EVENT_END) return 0;
    }
}

void print_info(veltra_player* p) {
    bool audio = false, video = false;
    veltra_player_outputs(p, &audio, &video);
    out("duration_ms %lld\n", (long long)veltra_player_get_duration(p));
    out("format %s\n", format_name(g_kind));
    out("audio %d\nvideo %d\n", audio ? 1 : 0, video ? 1 : 0);
    s64 us = veltra_player_frame_to_time(p, 1);
    out("frame_rate %lld\n", video && us > 0 ? (long long)((1000000 + us / 2) / us) : 0LL);
    out("width %d\nheight %d\n", video ? veltra_player_get_source_width(p) : 0,
        video ? veltra_player_get_source_height(p) : 0);
    const u8* b[4] = {};
    u32 len[4] = {}, enc[4] = {};
    veltra_player_get_metadata(p, &b[0], &len[0], &enc[0], &b[1], &len[1], &enc[1], &b[2], &len[2],
                               &enc[2], &b[3], &len[3], &enc[3]);
    static const char* const names[] = {"artist", "title", "copyright", "date"};
    for (u32 i = 0; i < 4; i++)
        out("%s %s\n", names[i], text_of(b[i], len[i], enc[i]).c_str());
}

// The host's end of the USB Ethernet link: the caller's TAP device, with its address.
void host(void*) {
    std::string error;
    if (!nettest::usb_tap_up(g_tap, "", &error)) sim::testing::fail("%s", error.c_str());
    g_step = 1;
}

// What a stream needs beside the player's devices: the IP stack on the USB Ethernet link and a
// network peer of this thread (which the handle's engine thread takes on) approving endpoints.
void start_with_network() {
    playrig::start_with_network(host);
    mediatest::start_peer();
    if (!media_thread_register_channels(thr_current(), nullptr, &mediatest::g_channel))
        sim::testing::fail("the network peer cannot be registered");
}

int run() {
    mediavol::Wide path(g_url.empty() ? "ramfs/clip" : g_url.c_str());
    if (!g_url.empty()) {
        start_with_network();
    } else {
        playrig::start();
        if (!playrig::put(path, g_clip)) {
            out("the clip could not be written to the RAM file system\n");
            return 1;
        }
    }
    if (!g_wav.empty()) control("audio playback " + g_wav);
    veltra_player* p = g_player = veltra_player_create(nullptr);
    if (!p) {
        out("create failed\n");
        return 1;
    }
    OsclThread reader{};
    oscl_thread_create(&reader, read_events, 0, 0, 0);
    int status = 0;
    s32 r = veltra_player_set_data_source(p, path.units, u32(path.length), g_kind);
    if (r == PLAYER_OK) r = veltra_player_prepare(p);
    if (r != PLAYER_OK) {
        out("status %d\n", r);
        status = 1;
    } else if (g_info) {
        print_info(p);
    } else {
        veltra_player_set_display_target(p, &g_target, 0);
        r = veltra_player_start(p);
        out("start %d\n", r);
        // Until the end of media, N seconds of media time, or 3 s without progress.
        s64 last = -1;
        for (u64 moved = oscl_time_now_ms(); !g_ended && r == PLAYER_OK;) {
            oscl_thread_sleep(50);
            s64 at = veltra_player_get_media_time(p);
            if (at != last) {
                last = at;
                moved = oscl_time_now_ms();
            }
            if ((g_seconds && at >= s64(g_seconds) * 1000) || oscl_time_now_ms() - moved > 3000)
                break;
        }
        if (r != PLAYER_OK) status = 1;
        out("position %lld\n", (long long)veltra_player_get_media_time(p));
        oscl_thread_sleep(300); // the last buffers play out
    }
    veltra_player_close(p);
    veltra_player_end_events(p);
    oscl_thread_sleep(50);
    veltra_player_destroy(p, nullptr);
    if (!g_wav.empty()) control("audio playback none");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else if (a == "--info") {
            g_info = true;
        } else if (a == "--wav" && i + 1 < argc) {
            g_wav = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            g_seconds = u32(strtoul(argv[++i], nullptr, 10));
        } else if (a == "--tap" && i + 1 < argc) {
            g_tap = argv[++i];
        } else {
            break;
        }
    }
    if (i != argc - 1) {
        fputs(kUsage, stderr);
        return 2;
    }
    sim::testing::RunOptions options;
    options.timeout_s = 1200;
    if (!strncasecmp(argv[i], "rtsp://", 7)) {
        // The URL goes to the handle as UTF-16 of its bytes: it must be plain ASCII.
        g_url = argv[i];
        bool ascii = g_url.size() < 600; // what a media path holds
        for (char c : g_url)
            ascii = ascii && u8(c) > 0x20 && u8(c) < 0x7F;
        if (!ascii || g_tap.empty() || g_tap.size() > 15) {
            fprintf(stderr, "mediaplay: a stream needs --tap IFACE and a URL of printable ASCII\n");
            return 2;
        }
        g_kind = PLAYER_CLIP_RTSP;
        options.virtual_time = false; // a real server answers in real time
    } else {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            fprintf(stderr, "mediaplay: cannot read %s\n", argv[i]);
            return 2;
        }
        if (!g_tap.empty()) {
            fprintf(stderr, "mediaplay: --tap is for rtsp:// URLs\n");
            return 2;
        }
        g_clip.assign(std::istreambuf_iterator<char>(in), {});
        g_kind = kind_of(g_clip);
    }
    sim::testing::RunResult r = sim::testing::run_kernel([] { return run(); }, options);
    if (r.exit_code != 0 && r.exit_code != 1) fwrite(r.output.data(), 1, r.output.size(), stderr);
    fwrite(r.errors.data(), 1, r.errors.size(), stderr);
    fflush(nullptr);
    if (r.timed_out) return 124;
    return r.exit_code;
}
