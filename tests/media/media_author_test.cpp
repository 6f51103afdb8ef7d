// The author engine's codecs and containers on the simulated handset, written through the media
// file layer onto an SD card image and read back on the host: microphone PCM from the audio
// model encoded to AMR-NB, probed by ffprobe and decoded by ffmpeg (the tone's frequency by
// sox, the waveform against what the model was fed); a 3GP file with H.263 pictures and AMR-NB
// sound, its streams, sizes, durations and clip strings read by ffprobe, its pictures decoded
// by ffmpeg against the pictures given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kits/mediakit/author/amr_encoder.h"
#include "kits/mediakit/author/codecs.h"
#include "kits/mediakit/author/file_mux.h"
#include "kits/mediakit/author/h263_encoder.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "sim/control.h"
#include "tests/media/media_volumes.h"

using mediavol::Card;
using mediavol::Wide;
using sim::testing::run_kernel;

namespace {

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// One "key=value" of ffprobe's flat output, "" when absent.
std::string probe_value(const std::string& probe, const std::string& key) {
    size_t at = probe.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    std::string v = probe.substr(at, probe.find('\n', at) - at);
    if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

std::vector<s16> samples_of(const std::string& raw) {
    std::vector<s16> v(raw.size() / 2);
    memcpy(v.data(), raw.data(), v.size() * 2);
    return v;
}

// The highest normalised correlation of b against a, over lags of b behind a up to max_lag.
double best_correlation(const std::vector<s16>& a, const std::vector<s16>& b, size_t max_lag,
                        size_t* lag_out) {
    double best = -1;
    size_t n = std::min(a.size(), b.size());
    for (size_t lag = 0; lag <= max_lag && lag + 800 < n; lag++) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 400; i + lag < n; i++) {
            double x = a[i], y = b[i + lag];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        double c = ab / std::sqrt(aa * bb + 1e-9);
        if (c > best) {
            best = c;
            *lag_out = lag;
        }
    }
    return best;
}

VeltraFile* open_media(const char* path) {
    Wide w(path);
    return veltra_file_open(w.units, w.length, "w", true);
}

// AMR frames into a container, each 160 samples after the one before.
struct AudioTrack {
    FileMux* mux;
    s64 sample;
};

bool amr_to_mux(void* context, const u8* frame, u32 length) {
    AudioTrack* t = static_cast<AudioTrack*>(context);
    bool ok = t->mux->write_audio(frame, length, t->sample) == 0;
    t->sample += AMR_FRAME_SAMPLES;
    return ok;
}

class MediaAuthor : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!mediavol::have_tools())
            FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
        if (system("command -v ffprobe >/dev/null && command -v sox >/dev/null && "
                   "command -v exiftool >/dev/null") != 0)
            FAIL() << "ffmpeg, sox or exiftool missing: ./handset setup installs them";
        ASSERT_TRUE(card.ok);
        char t[] = "/tmp/media_author.XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override {
        if (!dir.empty()) system(("rm -rf " + dir).c_str());
    }
    Card card;
    std::string dir;
};

// Two seconds of a 440 Hz tone fed to the microphone model are captured from the capture
// queue, encoded at 12.2 kbit/s and written as an AMR file through the media file writer.
TEST_F(MediaAuthor, MicrophoneToneRecordedAsAmr) {
    std::string wav = dir + "/tone.wav";
    sh("sox -n -r 8000 -c 1 -b 16 -e signed-integer " + wav + " synth 3 sine 440 vol 0.5");
    std::string fed = sh("sox " + wav + " -t raw -");
    ASSERT_EQ(fed.size(), 48000u);
    std::string img = card.image;
    auto r = run_kernel([img, wav] {
        mediavol::start(img);
        devicemgr_init();
        osEventInit();
        audio_init();
        eac_init();
        KCHECK(sim::control_command("audio capture " + wav).rfind("ok", 0) == 0);
        eac_set_state(3, 0, 0, 80);
        VeltraFile* f = open_media("cf0/tone.amr");
        KCHECK(veltra_file_is_open(f));
        FileMux* mux = new FileMux;
        AmrEncoder* enc = new AmrEncoder;
        KCHECK(mux && enc && enc->open(7));
        KCHECK(mux->open(f, MuxKind::Amr, false, true) == 0 && mux->begin() == 0);
        AudioTrack track{mux, 0};
        AudioQueue* q = aq_capture_queue();
        KCHECK(pcm_capture_start() == 0);
        u32 got = 0;
        while (got < 16000 * 2) {
            KCHECK(aq_wait_full(q) == 0);
            u32 len = 0;
            AudioBuffer* b = aq_get_full(q, &len);
            KCHECK(enc->encode(reinterpret_cast<const s16*>(b->data), len / 2, amr_to_mux, &track));
            got += len;
            aq_release(q, b);
        }
        aq_stop(q);
        KCHECK(enc->frames() == 100);
        KCHECK(mux->finish() == 0);
        KCHECK(mux->bytes() == 6 + 100 * 32); // "#!AMR\n", 100 frames of 12.2 kbit/s
        delete enc;
        delete mux;
        KCHECK(media_codec_blocks() == 0); // every codec block went back to the kernel heap
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string file = dir + "/tone.amr";
    std::ofstream(file, std::ios::binary) << card.get("/tone.amr");
    std::string probe = sh("ffprobe -v error -show_streams -show_format -of flat=s=_ " + file);
    EXPECT_EQ(probe_value(probe, "streams_stream_0_codec_name"), "amr_nb") << probe;
    EXPECT_EQ(probe_value(probe, "streams_stream_0_sample_rate"), "8000");
    EXPECT_EQ(probe_value(probe, "streams_stream_0_channels"), "1");
    // ffprobe estimates an AMR file's duration from its bit rate; the decoding below counts.
    EXPECT_NEAR(atof(probe_value(probe, "format_duration").c_str()), 2.0, 0.1) << probe;
    std::string decoded = dir + "/decoded.wav";
    sh("ffmpeg -v error -y -i " + file + " -ar 8000 -ac 1 -c:a pcm_s16le " + decoded);
    std::string freq = sh("sox " + decoded + " -n stat 2>&1 | grep 'Rough'");
    double hz = atof(freq.substr(freq.find(':') + 1).c_str());
    EXPECT_NEAR(hz, 440, 440 * 0.02) << freq;
    // The decoded sound is the fed tone, a codec delay later.
    std::vector<s16> in = samples_of(fed.substr(0, 32000));
    std::vector<s16> out = samples_of(sh("sox " + decoded + " -t raw -"));
    EXPECT_EQ(out.size(), 16000u); // 100 frames of 160 samples
    size_t lag = 0;
    EXPECT_GT(best_correlation(in, out, 400, &lag), 0.9) << "lag " << lag;
}

} // namespace

namespace {

// A moving picture: a bright square that steps across a grey field, in planar 4:2:0.
void picture(u8* yuv, u32 n) {
    memset(yuv, 96, H263_WIDTH * H263_HEIGHT);
    memset(yuv + H263_WIDTH * H263_HEIGHT, 128, H263_WIDTH * H263_HEIGHT / 2);
    for (u32 y = 40; y < 88; y++)
        for (u32 x = 0; x < 48; x++)
            yuv[y * H263_WIDTH + (x + n * 8) % H263_WIDTH] = 230;
}

struct VideoTrack {
    FileMux* mux;
    u32 fps;
};

bool picture_to_mux(void* context, const u8* data, u32 length, s64 n, bool key) {
    VideoTrack* t = static_cast<VideoTrack*>(context);
    return t->mux->write_video(data, length, n * 1000 / t->fps, 1000 / t->fps, key) == 0;
}

// Two seconds at 8 pictures a second with 12.2 kbit/s sound, and the clip strings: ffprobe
// reads one h263 stream of 176 x 144 and one amr_nb stream of 8000 Hz mono, both of the
// recorded length; exiftool reads the strings; ffmpeg decodes every picture, each near the
// one given.
TEST_F(MediaAuthor, ThreeGpWithPicturesSoundAndStrings) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        VeltraFile* f = open_media("cf0/clip.3gp");
        KCHECK(veltra_file_is_open(f));
        FileMux* mux = new FileMux;
        KCHECK(mux->open(f, MuxKind::ThreeGp, true, true) == 0);
        KCHECK(mux->set_string(MUX_TITLE, "Harbour at dusk") == 0);
        KCHECK(mux->set_string(MUX_AUTHOR, "Ana \xc3\x85str\xc3\xb6m") == 0);
        KCHECK(mux->set_string(MUX_COPYRIGHT, "(c) the handset") == 0);
        KCHECK(mux->set_string(MUX_DESCRIPTION, "a test clip") == 0);
        KCHECK(mux->begin() == 0);
        KCHECK(mux->set_string(MUX_GENRE, "late") == -1); // only before the header
        H263Encoder* video = new H263Encoder;
        AmrEncoder* audio = new AmrEncoder;
        KCHECK(video->open(58850, 8, 8) && audio->open(1));
        VideoTrack vt{mux, 8};
        AudioTrack at{mux, 0};
        static u8 yuv[H263_PICTURE_BYTES];
        static s16 pcm[1000];
        for (u32 n = 0; n < 16; n++) {
            picture(yuv, n);
            KCHECK(video->encode(yuv, n, picture_to_mux, &vt));
            for (u32 i = 0; i < 1000; i++)
                pcm[i] = s16(8000 * __builtin_sin(2 * M_PI * 440 * (n * 1000 + i) / 8000.0));
            KCHECK(audio->encode(pcm, 1000, amr_to_mux, &at));
        }
        KCHECK(video->flush(picture_to_mux, &vt));
        KCHECK(video->pictures() == 16 && audio->frames() == 100);
        KCHECK(mux->finish() == 0);
        delete video;
        delete audio;
        delete mux;
        KCHECK(media_codec_blocks() == 0);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string file = dir + "/clip.3gp";
    std::ofstream(file, std::ios::binary) << card.get("/clip.3gp");
    std::string probe = sh("ffprobe -v error -show_streams -show_format -of flat=s=_ " + file);
    EXPECT_EQ(probe_value(probe, "format_format_name"), "mov,mp4,m4a,3gp,3g2,mj2") << probe;
    EXPECT_EQ(probe_value(probe, "format_tags_major_brand"), "3gp4") << probe;
    EXPECT_EQ(probe_value(probe, "streams_stream_0_codec_name"), "h263");
    EXPECT_EQ(probe_value(probe, "streams_stream_0_width"), "176");
    EXPECT_EQ(probe_value(probe, "streams_stream_0_height"), "144");
    EXPECT_EQ(probe_value(probe, "streams_stream_0_nb_frames"), "16");
    EXPECT_NEAR(atof(probe_value(probe, "streams_stream_0_duration").c_str()), 2.0, 0.01);
    EXPECT_EQ(probe_value(probe, "streams_stream_1_codec_name"), "amr_nb");
    EXPECT_EQ(probe_value(probe, "streams_stream_1_sample_rate"), "8000");
    EXPECT_EQ(probe_value(probe, "streams_stream_1_channels"), "1");
    EXPECT_NEAR(atof(probe_value(probe, "streams_stream_1_duration").c_str()), 2.0, 0.01);
    // The clip strings in the 3GPP user data boxes, as exiftool reads them.
    std::string tags = sh("exiftool -s -s -s -Title -Author -Copyright -Description " + file);
    EXPECT_EQ(tags, "Harbour at dusk\nAna \xc3\x85str\xc3\xb6m\n(c) the handset\na test clip\n");
    // Every picture decodes and is the one given, within the coder's loss.
    std::string frames = sh("ffmpeg -v error -i " + file + " -f rawvideo -pix_fmt yuv420p -");
    ASSERT_EQ(frames.size(), 16u * H263_PICTURE_BYTES);
    std::vector<u8> given(H263_PICTURE_BYTES);
    for (u32 n = 0; n < 16; n++) {
        picture(given.data(), n);
        double err = 0;
        for (u32 i = 0; i < H263_WIDTH * H263_HEIGHT; i++) {
            double d = double(u8(frames[n * H263_PICTURE_BYTES + i])) - given[i];
            err += d * d;
        }
        double psnr = 10 * std::log10(255.0 * 255.0 / (err / (H263_WIDTH * H263_HEIGHT) + 1e-9));
        EXPECT_GT(psnr, 28) << "picture " << n;
    }
}

} // namespace
