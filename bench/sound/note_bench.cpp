// Notes: 72 held notes of one instrument with a four-stage envelope, a pitch and a volume LFO
// and a low-pass filter, processed and mixed into 16-bit stereo slices at rate code 6 (512
// frames of 44100 Hz), beside fluidsynth rendering the same 72 notes from mkbank's SoundFont of
// the same instrument (fluidsynth -F, chorus and reverberation off, its start-up measured apart
// and taken off) in the same run. Prints voices processed and mixed per millisecond for both and
// the ratio (engine / fluidsynth).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "engine_slice_run.h"
#include "sound/snd_instrument.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "tests/sound/instrument_bank.h"
#include "tests/sound/irez_builder.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr u32 kVoices = 72;
constexpr u32 kRate = 44100;
u8 g_out[2048];

std::vector<s16> sine() {
    std::vector<s16> v(kRate);
    for (u32 n = 0; n < kRate; n++)
        v[n] = s16(std::lround(12000 * std::sin(2 * M_PI * 441 * n / kRate)));
    return v;
}

// The instrument of both sides: attack 50 ms, decay 200 ms to half, sustain, release 300 ms;
// vibrato 5 Hz of half a semitone, tremolo 3 Hz; the filter at its middle.
const char kInstrument[] = "instrument 1 1 rate nomod adsr 4096:50000:-,2048:200000:SUST,"
                           "0:300000:LAST lfo PITC:SINE:200000:0:128 lfo VOLU:SINE:330000:0:400 "
                           "filter 16384:0:100";

void boot() {
    kt::boot(false);
    KCHECK(snd_setup(0, 6, 2, 3, s32(kVoices), 6, 0) == SND_OK);
    mon_enter(&snd_mixer->monitor);
    using namespace ibank;
    std::string tags = adsr({{4096, 50000, "----"}, {2048, 200000, "SUST"}, {0, 300000, "LAST"}}) +
                       lfo("PITC", "SINE", 200000, 0, 128) + lfo("VOLU", "SINE", 330000, 0, 400) +
                       "LPGF" + be32(16384) + be32(0) + be32(100) + "DMOD";
    KCHECK(irez::open_memory(irez::build({
        {"snd ", 1, "", sample16(sine(), kRate, 60, 100, kRate - 100)},
        {"INST", 1, "", instrument(1, 60, 8, 0, {}, tags, 5)},
    })));
    auto* song = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    song->velocity_curve = 4;
    KCHECK(snd_loadInstrument(song, 1) == SND_OK);
    for (u32 k = 0; k < kVoices; k++)
        snd_startNote(song, 1, s32(k % 16 == 9 ? 0 : k % 16), 0, s32(30 + k), 100);
    for (u32 v = 0; v < kVoices; v++)
        KCHECK(snd_mixer->voices[v].state == SND_VOICE_PLAYING);
}

void BM_NoteSlice(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(snd_mixSlice(0, g_out, 2048, 512));
    state.counters["voices_per_ms"] = benchmark::Counter(
        double(kVoices) * double(state.iterations()) * 512.0 / 44.1, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NoteSlice);

void put_be(std::string& s, u32 v, int bytes) {
    for (int b = bytes - 1; b >= 0; b--)
        s += char(v >> (8 * b));
}

// The same notes held for `seconds` as a MIDI file (one tick a millisecond).
std::string midi_of_notes(double seconds) {
    std::string t;
    for (u32 k = 0; k < kVoices; k++) {
        u32 ch = k % 16 == 9 ? 0 : k % 16;
        t += char(0), t += char(0xC0 | ch), t += char(1);
        t += char(0), t += char(0x90 | ch), t += char(30 + k), t += char(100);
    }
    u32 ticks = u32(seconds * 1000);
    std::string delta;
    for (int s = 21; s > 0; s -= 7)
        delta += char(0x80 | ((ticks >> s) & 0x7F));
    delta += char(ticks & 0x7F);
    t += delta;
    for (u32 k = 0; k < kVoices; k++) {
        u32 ch = k % 16 == 9 ? 0 : k % 16;
        if (k) t += char(0);
        t += char(0x80 | ch), t += char(30 + k), t += char(0);
    }
    t += char(0), t += "\xFF\x2F", t += char(0);
    std::string m = "MThd";
    put_be(m, 6, 4), put_be(m, 0, 2), put_be(m, 1, 2), put_be(m, 500, 2);
    m += "MTrk";
    put_be(m, u32(t.size()), 4);
    return m + t;
}

bool write_file(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    return f && fwrite(data.data(), 1, data.size(), f) == data.size() && fclose(f) == 0;
}

bool write_wav(const std::string& path) {
    std::vector<s16> s = sine();
    std::string w = "RIFF";
    auto le = [&](u32 v, int n) {
        for (int i = 0; i < n; i++)
            w += char(v >> (8 * i));
    };
    le(u32(36 + s.size() * 2), 4);
    w += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(kRate, 4), le(kRate * 2, 4), le(2, 2), le(16, 2);
    w += "data";
    le(u32(s.size() * 2), 4);
    for (s16 v : s)
        le(u16(v), 2);
    return write_file(path, w);
}

// The frames of a 16-bit stereo WAV file fluidsynth wrote and whether any of them is not
// silent; 0 when it cannot be read.
u32 wav_frames(const std::string& path, bool* sounds) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<u8> data;
    u8 buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    *sounds = false;
    // The chunks after "WAVE": the data chunk's length.
    for (size_t at = 12; at + 8 <= data.size();) {
        u32 len = u32(data[at + 4]) | u32(data[at + 5]) << 8 | u32(data[at + 6]) << 16 |
                  u32(data[at + 7]) << 24;
        if (!memcmp(&data[at], "data", 4)) {
            size_t end = std::min(data.size(), at + 8 + size_t(len));
            for (size_t i = at + 8; i + 1 < end && !*sounds; i += 2)
                *sounds = data[i] | data[i + 1];
            return u32((end - at - 8) / 4);
        }
        at += 8 + len + (len & 1);
    }
    return 0;
}

// Nanoseconds of fluidsynth per 512-frame slice of the 72 notes held for `seconds`, or 0: the
// best of three off-line renders less the best of three renders of the notes released at once
// (the start-up: the program, the SoundFont's load and the file's creation, measured apart).
// Each render must write the whole length.
double fluidsynth_ns(double seconds) {
    std::string dir = "/tmp/bench_sound_notes." + std::to_string(getpid());
    std::string desc = dir + "/bank.txt", font = dir + "/bank.sf2";
    if (system(("mkdir -p " + dir).c_str()) != 0) return 0;
    bool ok =
        write_wav(dir + "/s441.wav") &&
        write_file(desc, "sample 1 s441.wav root 60 loop 100 " + std::to_string(kRate - 100) +
                             "\n" + kInstrument + "\n") &&
        write_file(dir + "/notes.mid", midi_of_notes(seconds)) &&
        write_file(dir + "/start.mid", midi_of_notes(0)) &&
        system((std::string(MKBANK) + " --sf2 " + font + " " + desc + " " + dir + "/bank.irez")
                   .c_str()) == 0;
    // The best wall time of three renders of a MIDI file, in nanoseconds, or -1.
    auto best_of_three = [&](const char* mid, u32 min_frames) {
        double best = -1;
        for (int run = 0; run < 3; run++) {
            std::string cmd = "fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.cpu-cores=1 -F " +
                              dir + "/out.wav " + font + " " + dir + "/" + mid +
                              " >/dev/null 2>&1";
            auto t0 = std::chrono::steady_clock::now();
            if (system(cmd.c_str()) != 0) return -1.0;
            auto t1 = std::chrono::steady_clock::now();
            bool sounds = false;
            u32 frames = wav_frames(dir + "/out.wav", &sounds);
            if (frames < min_frames || (min_frames && !sounds)) {
                fprintf(stderr, "bench_sound_notes: fluidsynth rendered %u frames of %u%s\n",
                        frames, min_frames, sounds ? "" : ", silent");
                return -1.0;
            }
            double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            if (best < 0 || ns < best) best = ns;
        }
        return best;
    };
    double ns = 0;
    if (ok) {
        double start = best_of_three("start.mid", 0);
        double all = best_of_three("notes.mid", u32(seconds * kRate));
        if (start >= 0 && all <= start)
            fprintf(stderr, "bench_sound_notes: fluidsynth's render (%.0f ms) took no longer than "
                            "its start (%.0f ms)\n", all / 1e6, start / 1e6);
        if (start >= 0 && all > start) {
            double slices = seconds * kRate / 512;
            ns = (all - start) / slices;
            printf("fluidsynth: %.0f ms for %.0f s of the notes, of which %.0f ms its start\n",
                   all / 1e6, seconds, start / 1e6);
        }
    }
    if (system(("rm -rf " + dir).c_str()) != 0) return 0;
    return ns;
}

const char kUsage[] =
    "usage: bench_sound_notes [BENCHMARK OPTIONS]\n"
    "The sound engine's 72 held notes with envelopes, LFOs and filter (rate code 6) beside\n"
    "fluidsynth rendering the same notes from the same instrument's SoundFont; prints voices\n"
    "processed and mixed per millisecond of each and their ratio.\n";

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    std::string out = bench_out_path(argc, argv);
    double engine_ns = engine_slice_ns(argc, argv, boot, "BM_NoteSlice", "bench_sound_notes");
    if (engine_ns <= 0) return 1;
    double peer_ns = fluidsynth_ns(getenv("HANDSET_BENCH_QUICK") ? 5.0 : 20.0);
    if (peer_ns <= 0) {
        fprintf(stderr, "bench_sound_notes: no time from fluidsynth\n");
        return 1;
    }
    printf("voices processed and mixed per ms: engine %.0f, fluidsynth %.0f; ratio "
           "engine/fluidsynth %.2fx\n",
           kVoices * 1e6 / engine_ns, kVoices * 1e6 / peer_ns, peer_ns / engine_ns);
    return bench_add_record(out, "BM_FluidsynthNoteSlice", peer_ns) ? 0 : 1;
}
