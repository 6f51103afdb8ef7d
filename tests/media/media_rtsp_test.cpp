// The player on an RTSP stream from GStreamer's RTSP server, Linux's TCP stack on the far side:
// the server runs in a network namespace of the test's own and is reached over the USB Ethernet
// link's TAP device. The clip ffmpeg made is described, set up and played through the media
// socket server; its duration and picture size match ffprobe's reading of the file, the
// pictures move on the screen, and the sound in the audio model's WAV is what ffmpeg's own RTSP
// client receives of the same stream.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "kits/mediakit/oscl.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/input/input.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "ruda/pvmedia/player/veltra_player.h"
#include "sim/control.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_peer.h"
#include "tests/media/media_screen.h"
#include "tests/media/media_stream_rig.h"
#include "tests/media/media_volumes.h"
#include "tests/support/net_namespace.h"

using namespace sim::testing;

namespace {

constexpr u16 kPort = 8554;
std::string g_iface, g_dir, g_played;
s64 g_probe_ms; // ffprobe's duration of the clip

std::string sh(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return "failed: popen";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    int status = pclose(p);
    return status == 0 ? out : "failed: " + out;
}

// The span of 16-bit mono PCM at 16 kHz between its first and last audible samples, in ms.
u32 audible_ms(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    s64 first = -1, last = -1;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        s16 v = s16(u8(bytes[i]) | u8(bytes[i + 1]) << 8);
        if (v > 200 || v < -200) {
            if (first < 0) first = s64(i / 2);
            last = s64(i / 2) + 1;
        }
    }
    return first < 0 ? 0 : u32((last - first) * 1000 / 16000);
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "ip addr add 192.168.254.2/30 dev " + g_iface, &error));
    g_step = 1;
}

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

// The kernel with the IP stack on the USB link, and what a player needs: the sound engine on
// the audio model, the LCD with the screen component the video output draws on.
void boot() {
    playrig::start_with_network(host);
}

struct Seen {
    u32 code;
    s64 value;
};
Seen g_seen[64];
volatile u32 g_count;
veltra_player* g_player;

u32 read_events(u32) {
    for (;;) {
        PlayerEvent e = veltra_player_next_event(g_player);
        if (e.code == PLAYER_EVENT_END) return 0;
        if (g_count < 64) g_seen[g_count] = {e.code, s64(e.value)};
        g_count = g_count + 1;
    }
}

bool wait_for(u32 code, u32 ms) {
    for (u32 t = 0; t < ms; t += 20) {
        for (u32 i = 0; i < g_count && i < 64; i++)
            if (g_seen[i].code == code) return true;
        oscl_thread_sleep(20);
    }
    return false;
}

// A handle on url (its event reader started): the status of set data source.
veltra_player* open_stream(const char* text, s32* status) {
    g_count = 0;
    veltra_player* p = g_player = veltra_player_create(nullptr);
    KCHECK(p);
    OsclThread reader{};
    KCHECK(oscl_thread_create(&reader, read_events, 0, 0, 0) == 0);
    mediavol::Wide url(text);
    *status = veltra_player_set_data_source(p, url.units, u32(url.length), PLAYER_CLIP_RTSP);
    return p;
}

void finish(veltra_player* p) {
    veltra_player_close(p);
    veltra_player_end_events(p);
    oscl_thread_sleep(40);
    veltra_player_destroy(p, nullptr);
}

bool g_pause; // the stream is paused for a second after 1.5 s
const char* g_path = "/clip"; // the stream played

int play_stream() {
    boot();
    mediatest::start_peer();
    KCHECK(media_thread_register_channels(thr_current(), nullptr, &mediatest::g_channel));
    // Streams that cannot be played answer a failure, never a hang: at once for a path the
    // server does not serve (404), a port nothing listens on, a connection the network peer
    // refuses, a server that answers in another protocol and a stream of L16 PCM; after the 5 s
    // wait for a reply from a server that takes the connection and says nothing.
    struct Refused {
        const char* url;
        s32 refuse_op;
        u32 least_ms, most_ms;
    } refused[] = {
        {"rtsp://192.168.254.2:8554/none", -1, 0, 2500},
        {"rtsp://192.168.254.2:8555/clip", -1, 0, 2500},
        {"rtsp://192.168.254.2:8554/clip", PEER_NET_CONNECT, 0, 2500},
        {"rtsp://192.168.254.2:8557/clip", -1, 0, 2500},
        {"rtsp://192.168.254.2:8554/pcm", -1, 0, 2500}, // no track the handset plays
        {"rtsp://192.168.254.2:8556/clip", -1, 4900, 8000},
    };
    for (const Refused& r : refused) {
        mediatest::g_refuse_op = r.refuse_op;
        u64 t0 = oscl_time_now_ms();
        s32 status;
        veltra_player* p = open_stream(r.url, &status);
        if (status == PLAYER_OK) fail("%s (peer refusing %d) was accepted", r.url, r.refuse_op);
        u32 took = u32(oscl_time_now_ms() - t0);
        kprintf("MEDIA refused %s (peer refusing %d) in %d ms\n", r.url, r.refuse_op, took);
        if (took < r.least_ms || took > r.most_ms) fail("%s took %u ms", r.url, took);
        finish(p);
    }
    mediatest::g_refuse_op = -1;
    u32 connects = mediatest::asked(PEER_NET_CONNECT);
    control("audio playback " + g_played);
    s32 status;
    veltra_player* p = open_stream((std::string("rtsp://192.168.254.2:8554") + g_path).c_str(),
                                   &status);
    if (status != PLAYER_OK) fail("set data source %d", status);
    // The connection went to the server's address, approved by the network peer.
    KCHECK(mediatest::asked(PEER_NET_CONNECT) == connects + 1);
    KCHECK(veltra_player_get_duration(p) == -1); // a stream's clip information is not read
    KCHECK(veltra_player_prepare(p) == PLAYER_OK);
    bool audio, video;
    veltra_player_outputs(p, &audio, &video);
    KCHECK(audio && video);
    KCHECK(veltra_player_get_source_width(p) == 176 && veltra_player_get_source_height(p) == 144);
    veltra_player_set_display_target(p, &g_target, 0);
    KCHECK(veltra_player_start(p) == PLAYER_OK);
    oscl_thread_sleep(1500);
    if (g_pause) {
        KCHECK(veltra_player_pause(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_PAUSED);
        oscl_thread_sleep(1000);
        KCHECK(veltra_player_start(p) == PLAYER_OK);
    }
    static u16 early[SW * SH];
    memcpy(early, g_pixels, sizeof early);
    if (!wait_for(PLAYER_EVENT_END_OF_MEDIA_2, 20000)) fail("no end of media");
    u32 colours = 0, changed = 0;
    static u8 seen[65536];
    for (u32 i = 0; i < SW * SH; i++) {
        colours += !seen[g_pixels[i]];
        seen[g_pixels[i]] = 1;
        changed += g_pixels[i] != early[i];
    }
    if (colours < 50 || changed < 100) fail("%u colours, %u pixels changed", colours, changed);
    // Once played, the stream's duration is the media time it reached.
    s64 d = veltra_player_get_duration(p);
    if (d < g_probe_ms - 100 || d > g_probe_ms + 100)
        fail("played %lld ms, ffprobe %lld", (long long)d, (long long)g_probe_ms);
    control("audio playback none");
    finish(p);
    return 0;
}

} // namespace

// Every run plays the whole clip; the paused one pauses it for a second, which the sound shows as
// one silence with all of the clip's sound around it; the H.263 one plays the same pictures and
// sound from a 3GP with H.263 video, whose picture size only the pictures give.
enum Run { STRAIGHT, PAUSED, H263 };
class MediaRtsp : public ::testing::TestWithParam<Run> {};

TEST_P(MediaRtsp, StreamFromGStreamerPlaysAsFfmpegReceivesIt) {
    g_pause = GetParam() == PAUSED;
    g_path = GetParam() == H263 ? "/h263" : "/clip";
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    char tmpl[] = "/tmp/media_rtsp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_dir = tmpl;
    g_iface = "hsr" + std::to_string(getpid() % 10000);
    g_played = g_dir + "/played.wav";
    std::string clip = g_dir + "/clip.mp4", raw = g_dir + "/received.raw";
    // The sound is a tone rising from 300 Hz, never the same stretch twice: a part played
    // twice or lost around the pause shows against what ffmpeg receives.
    std::string made = sh("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -f lavfi"
                          " -i 'aevalsrc=0.5*sin(2*PI*(300*t+100*t*t)):s=16000' -t 4 -c:v mpeg4 -c:a aac"
                          " -ac 1"
                          " -b:a 32k " +
                          clip);
    ASSERT_EQ(made.rfind("failed", 0), std::string::npos) << made;
    std::string h263 = g_dir + "/h263.3gp";
    made = sh("ffmpeg -v error -y -i " + clip + " -c:v h263 -c:a copy " + h263);
    ASSERT_EQ(made.rfind("failed", 0), std::string::npos) << made;
    std::string probed = sh("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                            (GetParam() == H263 ? h263 : clip));
    ASSERT_EQ(probed.rfind("failed", 0), std::string::npos) << probed;
    g_probe_ms = s64(atof(probed.c_str()) * 1000 + 0.5);
    // The server, in this namespace on every address: the TAP device's comes with the kernel.
    std::string pid =
        sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/rtsp_serve.py ") + clip + " 0.0.0.0 " +
           std::to_string(kPort) + " - " + h263 + " > " + g_dir + "/server.log 2>&1 & echo $!");
    ASSERT_EQ(pid.rfind("failed", 0), std::string::npos) << pid;
    std::string server = std::to_string(atoi(pid.c_str()));
    bool listening = false;
    for (int i = 0; i < 200 && !listening; i++) {
        listening = sh("grep -q listening " + g_dir + "/server.log").rfind("failed", 0) != 0;
        if (!listening) usleep(50000);
    }
    ASSERT_TRUE(listening) << sh("cat " + g_dir + "/server.log");
    // A server that takes connections and never answers (8556), and one that answers every
    // connection in HTTP (8557).
    std::string others = sh(std::string(DEBIAN_PYTHON3) +
                            " -c 'import socket,time\n"
                            "s=socket.socket();s.bind((\"0.0.0.0\",8556));s.listen(8)\n"
                            "h=socket.socket();h.bind((\"0.0.0.0\",8557));h.listen(8)\n"
                            "while True:\n"
                            " c,a=h.accept();c.recv(4096)\n"
                            " c.sendall(b\"HTTP/1.1 400 Bad Request\\r\\n\\r\\n\");c.close()'"
                            " > /dev/null 2>&1 & echo $!");
    ASSERT_EQ(others.rfind("failed", 0), std::string::npos) << others;
    std::string other_pid = std::to_string(atoi(others.c_str()));
    // What the server streams, as ffmpeg's RTSP client receives and decodes it: the sound the
    // handset must play (the server's demuxer keeps to the clip's edit list, so it can differ
    // from the file's own decoding at the ends).
    std::string received = sh("ip link set lo up && ffmpeg -v error -y -rtsp_transport tcp -i"
                              " rtsp://127.0.0.1:" +
                              std::to_string(kPort) + g_path + " -vn -f s16le -ac 1 -ar 16000 " + raw);
    ASSERT_EQ(received.rfind("failed", 0), std::string::npos) << received;
    u32 sound_ms = audible_ms(raw);
    ASSERT_GT(sound_ms, 3800u);
    RunOptions o = wall();
    o.timeout_s = 300;
    RunResult r = run_kernel(play_stream, o);
    std::string log = sh("cat " + g_dir + "/server.log");
    system(("kill -9 " + server + " " + other_pid + " 2>/dev/null").c_str());
    ASSERT_FALSE(r.timed_out) << r.output << r.errors << log;
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << log;
    for (size_t at = r.output.find("MEDIA refused"); at != std::string::npos;
         at = r.output.find("MEDIA refused", at + 1))
        printf("%s", r.output.substr(at, r.output.find('\n', at) + 1 - at).c_str());
    std::string check;
    u32 tolerance = VeltraAudioPlaybackPvmi::BufferBytes(16000) / 2;
    if (g_pause) {
        check = sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/pcm_check.py gap ") + g_played +
                   " 1000 " + std::to_string(sound_ms) + " " + raw + " 16000 " +
                   std::to_string(tolerance));
    } else {
        check = sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/pcm_check.py play ") + g_played +
                   " " + raw + " 16000 1 16 " + std::to_string(tolerance));
    }
    EXPECT_EQ(check.rfind("ok:", 0), 0u) << check;
    printf("%s", check.c_str());
    system(("rm -rf " + g_dir).c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, MediaRtsp, ::testing::Values(STRAIGHT, PAUSED, H263),
                         [](const ::testing::TestParamInfo<Run>& i) {
                             return std::string(i.param == PAUSED ? "PausedForASecond"
                                                : i.param == H263 ? "H263Video"
                                                                  : "Straight");
                         });
