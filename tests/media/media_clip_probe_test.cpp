// The engine's clip probe against ffprobe: clips made here by ffmpeg (MPEG-4 with AAC and with
// AMR at 176 x 144 and 10 or 25 frames a second, MP3 with ID3 tags, WAV at 8 and 44.1 kHz) give
// the kind, tracks, size, frame rate and duration ffprobe reads, and through the player's clip
// information the duration, frame rate and strings. Truncated, corrupt, empty and other kinds
// of files fail without a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencore-amrnb/interf_enc.h>

#include "kits/mediakit/player/clip_probe.h"
#include "ruda/pvmedia/player/clip_info.h"

namespace {

std::string g_dir;

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

struct Bytes {
    std::vector<u8> data;
    size_t at = 0;
};

s32 bytes_read(void* o, u8* buffer, u32 size) {
    auto* b = static_cast<Bytes*>(o);
    size_t n = std::min<size_t>(size, b->data.size() - b->at);
    if (n) memcpy(buffer, b->data.data() + b->at, n);
    b->at += n;
    return s32(n);
}

s64 bytes_seek(void* o, s64 offset, s32 whence) {
    auto* b = static_cast<Bytes*>(o);
    s64 base = whence == 0 ? 0 : whence == 1 ? s64(b->at) : s64(b->data.size());
    s64 to = base + offset;
    if (to < 0 || to > s64(b->data.size())) return -1;
    b->at = size_t(to);
    return to;
}

Bytes load(const std::string& path) {
    Bytes b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.data.insert(b.data.end(), buf, buf + n);
    fclose(f);
    return b;
}

s32 probe(Bytes& b, ProbeResult* r) {
    b.at = 0;
    return clip_probe(ProbeReader{&b, bytes_read, bytes_seek}, r);
}

// ffprobe's view: "key=value" lines of the format and the streams.
std::map<std::string, std::string> ffprobe(const std::string& path) {
    std::map<std::string, std::string> m;
    std::string out = run("ffprobe -v error -show_entries format=duration:format_tags=title,artist:"
                          "stream=codec_type,width,height,avg_frame_rate,sample_rate -of "
                          "default=nw=1 '" +
                          path + "'");
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            if (key == "codec_type") key = "type_" + line.substr(eq + 1);
            if (!m.count(key)) m[key] = line.substr(eq + 1);
        }
        start = end + 1;
    }
    return m;
}

u32 rate_of(const std::string& fraction) {
    unsigned num = 0, den = 0;
    if (sscanf(fraction.c_str(), "%u/%u", &num, &den) != 2 || !den) return 0;
    return (num + den / 2) / den;
}

// An AMR-NB file of a tone (the AMR container's magic, then 12.2 kbit/s frames).
void write_amr(const std::string& path, int frames) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite("#!AMR\n", 1, 6, f);
    void* enc = Encoder_Interface_init(0);
    for (int n = 0; n < frames; n++) {
        short pcm[160];
        for (int i = 0; i < 160; i++)
            pcm[i] = short(8000 * std::sin(2 * M_PI * 440 * (n * 160 + i) / 8000.0));
        unsigned char bits[64];
        int size = Encoder_Interface_Encode(enc, MR122, pcm, bits, 0);
        fwrite(bits, 1, size_t(size), f);
    }
    Encoder_Interface_exit(enc);
    fclose(f);
}

class ClipProbe : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/clip_probe_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        const std::string ff = "ffmpeg -v error -y ";
        const std::string video = "-f lavfi -i testsrc=size=176x144:rate=";
        write_amr(g_dir + "/tone.amr", 150); // 3 s
        const std::string commands[] = {
            ff + video +
                "10 -f lavfi -i sine=frequency=440:sample_rate=16000 -t 3 -c:v mpeg4 "
                "-c:a aac -metadata title='Über Title' -metadata artist='An Artist' " +
                g_dir + "/aac10.mp4",
            ff + video +
                "25 -f lavfi -i sine=frequency=440:sample_rate=16000 -t 2 -c:v mpeg4 "
                "-c:a aac " +
                g_dir + "/aac25.mp4",
            ff + video + "10 -i " + g_dir + "/tone.amr -t 3 -c:v h263 -c:a copy " + g_dir +
                "/amr10.3gp",
            ff +
                "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 -c:a libmp3lame "
                "-id3v2_version 3 -metadata artist='Mp3 Artist' -metadata title='Mp3 Title' " +
                g_dir + "/tagged.mp3",
            ff + "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 2.5 -c:a pcm_s16le " + g_dir +
                "/low.wav",
            ff + "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1.5 -c:a pcm_s16le " + g_dir +
                "/cd.wav",
            ff + "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a flac " + g_dir +
                "/other.flac",
        };
        for (const std::string& c : commands)
            ASSERT_EQ(system(c.c_str()), 0) << c;
    }
    static void TearDownTestSuite() { run("rm -rf '" + g_dir + "'"); }
};

std::string utf16be_to_utf8(const ClipString& s) {
    std::string out;
    for (u32 i = 0; i + 1 < s.length; i += 2) {
        u32 c = u32(s.buffer[i]) << 8 | s.buffer[i + 1];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string text_of(const ClipString& s) {
    if (!s.buffer) return "<none>";
    if (s.encoding == CLIP_TEXT_UTF16BE) return utf16be_to_utf8(s);
    return std::string(reinterpret_cast<const char*>(s.buffer), s.length);
}

void* heap_alloc(u32 n) {
    return malloc(n);
}
const ClipAllocator kHeap{heap_alloc, free};

TEST_F(ClipProbe, AgreesWithFfprobe) {
    struct Case {
        const char* file;
        u32 kind;
        const char* title; // as the player's clip information reads it
        const char* artist;
        u32 encoding;
        u8 plays_audio; // the player's audio-track flag
    };
    const Case cases[] = {
        {"aac10.mp4", PROBE_KIND_MPEG4, "Über Title", "An Artist", CLIP_TEXT_UTF16BE, 1},
        {"aac25.mp4", PROBE_KIND_MPEG4, "<none>", "<none>", 0, 1},
        {"amr10.3gp", PROBE_KIND_MPEG4, "<none>", "<none>", 0, 1},
        {"tagged.mp3", PROBE_KIND_MP3, "Mp3 Title", "Mp3 Artist", CLIP_TEXT_UTF8, 1},
        {"low.wav", PROBE_KIND_WAV, "<none>", "<none>", 0, 1},
        {"cd.wav", PROBE_KIND_WAV, "<none>", "<none>", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = g_dir + "/" + c.file;
        Bytes b = load(path);
        ASSERT_FALSE(b.data.empty());
        auto theirs = ffprobe(path);
        static ProbeResult r;
        ASSERT_EQ(probe(b, &r), PROBE_OK);
        EXPECT_EQ(r.kind, c.kind);
        double seconds = atof(theirs["duration"].c_str());
        ASSERT_GT(seconds, 0.5);
        EXPECT_NEAR(double(r.duration_ms), seconds * 1000, 100);
        EXPECT_EQ(r.has_video, theirs.count("type_video") ? 1 : 0);
        EXPECT_EQ(r.has_audio, theirs.count("type_audio") ? 1 : 0);
        if (r.has_video) {
            EXPECT_EQ(r.width, u32(atoi(theirs["width"].c_str())));
            EXPECT_EQ(r.height, u32(atoi(theirs["height"].c_str())));
            EXPECT_EQ(r.frame_rate, rate_of(theirs["avg_frame_rate"]));
        }
        if (r.has_audio) {
            EXPECT_EQ(r.sample_rate, u32(atoi(theirs["sample_rate"].c_str())));
        }

        // What the player makes of the values.
        std::vector<ClipValue> values;
        for (u32 i = 0; i < r.value_count; i++) {
            const ProbeValue& v = r.values[i];
            const void* text = !v.has_text ? nullptr
                               : v.wide    ? static_cast<const void*>(v.units)
                                           : v.narrow;
            values.push_back({v.key, u32(strlen(v.key)), v.number, text});
        }
        ClipInfo info{};
        info.timescale = CLIP_DEFAULT_TIMESCALE;
        info.has_audio_track = 1;
        clip_read_duration(&info, values.data(), u32(values.size()), c.kind);
        clip_extract(&info, values.data(), u32(values.size()), c.kind, kHeap);
        EXPECT_NEAR(double(info.duration), seconds * 1000, 100);
        EXPECT_EQ(info.frame_rate, r.frame_rate);
        EXPECT_EQ(info.has_audio_track, c.plays_audio);
        EXPECT_EQ(text_of(info.strings[CLIP_TITLE]), c.title);
        EXPECT_EQ(text_of(info.strings[CLIP_ARTIST]), c.artist);
        if (info.strings[CLIP_TITLE].buffer) {
            EXPECT_EQ(info.strings[CLIP_TITLE].encoding, c.encoding);
            EXPECT_EQ(theirs["TAG:title"], c.title);
        }
        clip_free_strings(&info, kHeap);
    }
}

TEST_F(ClipProbe, BadFilesFailWithoutACrash) {
    Bytes good = load(g_dir + "/aac10.mp4"), mp3 = load(g_dir + "/tagged.mp3");
    ASSERT_GT(good.data.size(), 4096u);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    Bytes head;
    head.data.assign(good.data.begin(), good.data.begin() + 1000);
    cases.push_back({"the first 1000 bytes of an MPEG-4 clip", head});
    Bytes noise;
    for (u32 i = 0; i < 20000; i++)
        noise.data.push_back(u8(i * 2654435761u >> 13));
    cases.push_back({"noise", noise});
    Bytes flac = load(g_dir + "/other.flac");
    cases.push_back({"a FLAC file", flac});
    Bytes text;
    const char* words = "not a clip at all\n";
    text.data.assign(words, words + strlen(words));
    cases.push_back({"text", text});
    // Every box header of the MPEG-4 clip's first 4 KiB overwritten.
    Bytes mangled = good;
    for (size_t i = 0; i < 4096; i += 7)
        mangled.data[i] ^= 0xA5;
    cases.push_back({"a mangled MPEG-4 clip", mangled});
    for (Case& c : cases) {
        static ProbeResult r;
        s32 outcome = probe(c.bytes, &r);
        EXPECT_TRUE(outcome == PROBE_UNREADABLE || outcome == PROBE_NO_TRACK)
            << c.what << ": " << outcome;
    }
    // A truncated MP3 still opens (its frames stand alone; the duration is its header's).
    static ProbeResult whole, half;
    ASSERT_EQ(probe(mp3, &whole), PROBE_OK);
    mp3.data.resize(mp3.data.size() / 2);
    ASSERT_EQ(probe(mp3, &half), PROBE_OK);
    EXPECT_EQ(half.kind, u32(PROBE_KIND_MP3));
    EXPECT_TRUE(half.has_audio);
}

} // namespace
