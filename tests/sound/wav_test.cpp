// Kernel sounds: WAVE files of many shapes made by sox, hand-built files with damaged chunks,
// stream playback with silence padding, references and the alert player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/audio_alert.h"
#include "ruda/port/sound/ksound.h"
#include "sim/testing/harness.h"
#include "sound/snd_hooks.h"
#include "sound/snd_util.h"
#include "tests/sound/engine_fixture.h"
#include "tests/support/kernel_boot.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

using Bytes = std::vector<u8>;

s32 sem_count(const Semaphore* s) {
    return s->count;
}

Bytes sox_wav(const std::string& options) {
    std::string path = "/tmp/sound_test_" + std::to_string(getpid()) + ".wav";
    std::string cmd = "sox -n " + options + " " + path + " synth 0.1 sine 440 2>/dev/null";
    Bytes b;
    if (system(cmd.c_str()) != 0) return b;
    FILE* f = fopen(path.c_str(), "rb");
    int c;
    while (f && (c = fgetc(f)) != EOF)
        b.push_back(u8(c));
    if (f) fclose(f);
    unlink(path.c_str());
    return b;
}

void put32(Bytes& b, u32 v) {
    for (int i = 0; i < 4; i++)
        b.push_back(u8(v >> (8 * i)));
}

// A RIFF/WAVE file from chunks {id, declared size, body}.
struct Chunk {
    const char* id;
    u32 size;
    Bytes body;
};

Bytes fmt_body(u16 tag, u16 channels, u32 rate, u16 bits) {
    Bytes b;
    auto put16 = [&](u16 v) { b.push_back(u8(v)), b.push_back(u8(v >> 8)); };
    put16(tag), put16(channels), put32(b, rate), put32(b, rate * channels * bits / 8);
    put16(u16(channels * bits / 8)), put16(bits);
    return b;
}

Bytes wav(const std::vector<Chunk>& chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        b.insert(b.end(), c.id, c.id + 4);
        put32(b, c.size);
        b.insert(b.end(), c.body.begin(), c.body.end());
    }
    u32 riff = u32(b.size() - 8);
    memcpy(&b[4], &riff, 4);
    return b;
}

Chunk fmt(u16 tag = 1, u16 channels = 1, u32 rate = 8000, u16 bits = 8) {
    return {"fmt ", 16, fmt_body(tag, channels, rate, bits)};
}
Chunk data(u32 n, u8 fill = 0x40) {
    return {"data", n, Bytes(n, fill)};
}

// What a reader run reports: -1 refused, else the data length, and the format.
struct Read {
    s64 length = -1;
    u32 channels = 0, bits = 0, rate = 0, play_length = 0;
    bool data_matches = false;
};

std::vector<Read> read_in_kernel(const std::vector<Bytes>& files) {
    std::vector<Read> out(files.size());
    // The child reports through a file: one record per input.
    std::string path = "/tmp/sound_read_" + std::to_string(getpid());
    RunResult r = run_kernel([&] {
        boot_memory();
        FILE* f = fopen(path.c_str(), "wb");
        for (const Bytes& file : files) {
            Read rd;
            KernelSound* s = wav_sound_create(file.data(), u32(file.size()));
            if (s) {
                rd = Read{s->length, s->channels, s->bits, s->rate, s->play_length, false};
                const u8* body = nullptr;
                for (size_t at = 12; at + 8 <= file.size();
                     at += 8 + (file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 |
                                u32(file[at + 7]) << 24))
                    if (!memcmp(&file[at], "data", 4)) {
                        body = &file[at + 8];
                        break;
                    }
                rd.data_matches = body && !memcmp(body, s->data, s->length);
                KCHECK(s->references == 1 && !s->stream && s->plays == 0);
                sound_release(s);
            }
            fwrite(&rd, sizeof rd, 1, f);
        }
        fclose(f);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
        for (Read& rd : out)
            if (fread(&rd, sizeof rd, 1, f) != 1) break;
        fclose(f);
    }
    unlink(path.c_str());
    return out;
}

struct SoxCase {
    const char* options;
    s64 length; // -1: refused
    u32 bits, rate;
};

TEST(Wave, SoxFilesOfManyShapes) {
    const SoxCase cases[] = {
        {"-r 8000 -c 1 -b 8", 800, 8, 8000},
        {"-r 22050 -c 1 -b 16", 4410, 16, 22050},
        {"-r 48000 -c 1 -b 16", 9600, 16, 48000},
        {"-r 11025 -c 1 -b 16 -e signed-integer", 2206, 16, 11025},
        {"-r 44100 -c 2 -b 16", -1, 0, 0}, // stereo
        {"-r 8000 -c 1 -b 24", -1, 0, 0},  // 24-bit samples
        {"-r 96000 -c 1 -b 16", -1, 0, 0}, // above 48000 Hz
        {"-r 8000 -c 1 -b 32 -e floating-point", -1, 0, 0},
        {"-r 8000 -c 1 -e u-law", -1, 0, 0},
        {"-r 8000 -c 1 -e a-law", -1, 0, 0},
        {"-r 8000 -c 1 -e ima-adpcm", -1, 0, 0},
    };
    std::vector<Bytes> files;
    for (const SoxCase& c : cases) {
        files.push_back(sox_wav(std::string("-t wav ") + c.options));
        ASSERT_GT(files.back().size(), 44u) << c.options;
    }
    std::vector<Read> got = read_in_kernel(files);
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(cases[i].options);
        EXPECT_EQ(got[i].length, cases[i].length);
        if (cases[i].length < 0) continue;
        EXPECT_TRUE(got[i].data_matches);
        EXPECT_EQ(got[i].bits, cases[i].bits);
        EXPECT_EQ(got[i].rate, cases[i].rate);
        EXPECT_EQ(got[i].channels, 1u);
    }
}

TEST(Wave, DamagedAndUnusualChunks) {
    struct Case {
        const char* what;
        Bytes file;
        s64 length;
    };
    Bytes truncated = wav({fmt(), data(400)});
    truncated.resize(truncated.size() - 10);
    Bytes no_wave = wav({fmt(), data(10)});
    no_wave[8] = 'X';
    Bytes rifx = wav({fmt(), data(10)});
    rifx[3] = 'X';
    const Case cases[] = {
        {"plain", wav({fmt(), data(100)}), 100},
        {"data cut short", truncated, -1},
        {"data claims 4 GB", wav({fmt(), {"data", 0xFFFFFFF0u, Bytes(32, 1)}}), -1},
        {"data one past the end", wav({fmt(), {"data", 33, Bytes(32, 1)}}), -1},
        {"skipped chunk claims too much", wav({fmt(), {"LIST", 0xFFFFFFFFu, Bytes(8)}, data(8)}),
         -1},
        {"fmt claims too much", wav({{"fmt ", 0x7FFFFFFFu, fmt_body(1, 1, 8000, 8)}}), -1},
        {"fmt fields past the end", wav({{"fmt ", 14, Bytes(14)}}), -1},
        {"empty data", wav({fmt(), data(0)}), 0},
        {"other chunks skipped",
         wav({{"LIST", 4, Bytes(4, 'x')}, fmt(), {"fact", 4, Bytes(4)}, data(20)}), 20},
        {"ID3 ends the walk", wav({fmt(), {"ID3 ", 4, Bytes(4)}, data(20)}), -1},
        {"TAG after data", wav({fmt(), data(20), {"TAGx", 4, Bytes(4)}}), 20},
        {"data before fmt", wav({data(20), fmt()}), -1},
        {"second data ends the walk", wav({fmt(), data(20, 1), data(30, 2)}), 20},
        {"format tag 3", wav({fmt(3, 1, 8000, 8), data(8)}), -1},
        {"12-bit", wav({fmt(1, 1, 8000, 12), data(8)}), -1},
        {"48001 Hz", wav({fmt(1, 1, 48001, 16), data(8)}), -1},
        {"no data", wav({fmt()}), -1},
        {"not WAVE", no_wave, -1},
        {"not RIFF", rifx, -1},
        {"eleven bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, -1},
        {"header only", wav({}), -1},
    };
    std::vector<Bytes> files;
    for (const Case& c : cases)
        files.push_back(c.file);
    std::vector<Read> got = read_in_kernel(files);
    for (size_t i = 0; i < files.size(); i++) {
        EXPECT_EQ(got[i].length, cases[i].length) << cases[i].what;
        if (cases[i].length > 0) {
            EXPECT_TRUE(got[i].data_matches) << cases[i].what;
        }
    }
}

TEST(Wave, EveryPrefixOfAFileIsReadSafely) {
    Bytes full = wav({{"LIST", 6, Bytes(6, 'l')}, fmt(1, 1, 16000, 16), data(64)});
    std::vector<Bytes> prefixes;
    for (size_t n = 0; n <= full.size(); n++)
        prefixes.emplace_back(full.begin(), full.begin() + n);
    std::vector<Read> got = read_in_kernel(prefixes);
    for (size_t n = 0; n <= full.size(); n++)
        EXPECT_EQ(got[n].length, n == full.size() ? 64 : -1) << n;
}

TEST(Wave, PlayLengthCoversAtLeast2000FramesOr120Ms) {
    std::vector<Bytes> files = {
        wav({fmt(1, 1, 8000, 8), data(100)}),    // 2000 frames > 960
        wav({fmt(1, 1, 48000, 16), data(100)}),  // 120 ms = 5760 frames
        wav({fmt(1, 1, 8000, 16), data(50000)}), // longer than either
    };
    std::vector<Read> got = read_in_kernel(files);
    EXPECT_EQ(got[0].play_length, 2000u);
    EXPECT_EQ(got[1].play_length, 5760u * 2);
    EXPECT_EQ(got[2].play_length, 50000u);
}

// --- playback -----------------------------------------------------------------------------------
//
// The engine is set up as at start-up (rate code 6, 44100 Hz) with the mixer monitor held by
// the test, which mixes the slices itself and runs the stream service after each, as the output
// thread does.

KernelSound* make_sound(const Bytes& file) {
    return wav_sound_create(file.data(), u32(file.size()));
}

// Mixes one slice and serves the streams; the slice's left channel is added to *out.
void mix_slice(std::vector<s16>* out = nullptr) {
    static u32 slice[576];
    KCHECK(snd_mixSlice(0, slice, snd_outputBytesPerSlice(), snd_outputFramesPerSlice()));
    snd_streamTrackPlayed();
    if (out)
        for (u32 i = 0; i < snd_outputFramesPerSlice(); i++)
            out->push_back(s16(slice[i] >> 16));
}

// Slices until no stream is left (at most `limit`); the number mixed.
u32 mix_until_done(u32 limit, std::vector<s16>* out = nullptr) {
    u32 n = 0;
    while (snd_streamCount() != 0 && n < limit) {
        mix_slice(out);
        n++;
    }
    return n;
}

// 100 bytes of sound at 8000 Hz play for at least 2000 frames: 11025 output frames at 44100 Hz
// (22 slices), the data first and silence after it; the end signals the semaphore once.
TEST(SoundPlay, ShortSoundIsPaddedWithSilenceAndSignalsTheEnd) {
    Bytes w8 = wav({fmt(1, 1, 8000, 8), data(100, 0x10)});
    Bytes w16 = wav({fmt(1, 1, 8000, 16), data(100, 0x40)});
    RunResult r = run_kernel([&] {
        snd_test::boot_engine();
        for (const Bytes* file : {&w8, &w16}) {
            KernelSound* s = make_sound(*file);
            KCHECK(s);
            Semaphore* done = sem_create();
            sound_play(s, 50, done);
            KCHECK(s->stream && snd_streamGetVolume(s->stream) == 63);
            std::vector<s16> out;
            u32 slices = mix_until_done(100, &out);
            KCHECK(slices >= 22 && slices <= 24);
            KCHECK(!s->stream && sem_count(done) == 1 && s->plays == 0);
            // 100 data frames (8-bit) or 50 (16-bit) at 8000 Hz: about 551 or 276 output frames.
            u32 loud = 0, last = 0;
            for (u32 i = 0; i < out.size(); i++)
                if (out[i] != 0) loud++, last = i;
            u32 expected = s->bits == 8 ? 551 : 276;
            KCHECK(loud + 8 >= expected && last < expected + 8);
            sound_release(s);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SoundPlay, ReplayStopsTheOldStreamAndEverySemaphoreIsSignalledOnce) {
    Bytes file = wav({fmt(1, 1, 8000, 16), data(10000, 0x22)});
    RunResult r = run_kernel([&] {
        snd_test::boot_engine();
        KernelSound* s = make_sound(file);
        KCHECK(s && s->play_length == 10000);
        Semaphore* first = sem_create();
        sound_play(s, 100, first);
        KCHECK(snd_streamGetVolume(s->stream) == 127);
        // 5000 frames at 8000 Hz: 27563 output frames, 54 slices.
        u32 slices = mix_until_done(200);
        KCHECK(slices >= 54 && slices <= 56 && sem_count(first) == 1);

        Semaphore* second = sem_create();
        Semaphore* third = sem_create();
        sound_play(s, 10, second);
        mix_slice();
        sound_play(s, 10, third);
        KCHECK(snd_streamCount() == 2); // the first is destroyed by the next service
        mix_slice();
        KCHECK(sem_count(second) == 1 && sem_count(third) == 0 && snd_streamCount() == 1);
        sound_stop(s);
        KCHECK(!s->stream);
        mix_slice();
        KCHECK(sem_count(third) == 1 && snd_streamCount() == 0);
        sound_stop(s); // not playing: nothing
        KCHECK(sem_count(third) == 1 && sem_count(second) == 1 && sem_count(first) == 1);
        sound_release(s);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SoundPlay, StreamMessagesAnswers) {
    Bytes file = wav({fmt(1, 1, 8000, 8), data(10)});
    RunResult r = run_kernel([&] {
        boot_memory();
        KernelSound* s = make_sound(file);
        SoundPlay play{s, nullptr, 0, 0, 0};
        SndStreamInfo info{nullptr, ptr_word(&play), nullptr, 1000, 8000u << 16, 8, 1, 0, 0};
        const s32 answers[][2] = {{0, 22}, {4, 22}, {5, 0},  {6, 0},   {7, 0},
                                  {8, 22}, {9, 0},  {10, 0}, {11, 22}, {-1, 22}};
        for (auto& a : answers)
            KCHECK(sound_stream_callback(0, a[0], &info) == a[1]);
        KCHECK(sound_stream_callback(0, SND_STREAM_CREATE, &info) == 0 && info.data);
        KCHECK(snd_blockSize(info.data) >= 1008);
        // The data, then silence up to the play length (2000 frames), then the end.
        info.length = 1500;
        KCHECK(sound_stream_callback(0, SND_STREAM_DATA, &info) == 0 && info.length == 1500);
        const u8* d = static_cast<const u8*>(info.data);
        KCHECK(d[0] == 0x40 && d[9] == 0x40 && d[10] == 0x80 && d[1499] == 0x80);
        info.length = 1500;
        KCHECK(sound_stream_callback(0, SND_STREAM_DATA, &info) == kSndStreamEnd &&
               info.length == 500);
        sound_stream_callback(0, SND_STREAM_DESTROY, &info); // an unlinked play: buffer only
        KCHECK(play.destroyed == 1);
        sound_release(s);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SoundPlay, AlertPlayerHoldsAReferenceUntilReplaced) {
    Bytes file = wav({fmt(1, 1, 8000, 8), data(10)});
    RunResult r = run_kernel([&] {
        snd_test::boot_engine();
        KernelSound* a = make_sound(file);
        KernelSound* b = make_sound(file);
        sound_set_alert(a);
        KCHECK(a->references == 2);
        AlertPlayer* p = audio_alert_current();
        KCHECK(p && p->sound == a);
        p->play(p, 100);
        KCHECK(a->stream != nullptr);
        sound_release(a); // the player's reference keeps it
        KCHECK(a->references == 1);
        sound_set_alert(b); // releases the old player and with it a, whose stream stops
        KCHECK(audio_alert_current()->sound == b && b->references == 2);
        KCHECK(snd_streamCount() == 1);
        mix_slice(); // the stopped stream is destroyed and a freed with its last play
        KCHECK(snd_streamCount() == 0);
        sound_release(b);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
