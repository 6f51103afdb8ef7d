// Songs: a 16-channel MIDI file (chords and runs on every channel, one instrument per channel
// with an envelope) played to its end by sndrender --midi, beside fluidsynth rendering the same
// file from mkbank's SoundFont of the same instruments (fluidsynth -F, chorus and reverberation
// off) in the same run. Both run as child processes; prints seconds of song rendered per second
// of CPU for each and the ratio (engine / fluidsynth).
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"

namespace {

constexpr unsigned kRate = 44100;

bool write_file(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    return f && fwrite(data.data(), 1, data.size(), f) == data.size() && fclose(f) == 0;
}

void put_be(std::string& s, unsigned v, int bytes) {
    for (int b = bytes - 1; b >= 0; b--)
        s += char(v >> (8 * b));
}

std::string var(unsigned n) {
    std::string b(1, char(n & 0x7F));
    while (n >>= 7)
        b.insert(b.begin(), char(0x80 | (n & 0x7F)));
    return b;
}

bool write_wav(const std::string& path) {
    std::string w = "RIFF";
    auto le = [&](unsigned v, int n) {
        for (int i = 0; i < n; i++)
            w += char(v >> (8 * i));
    };
    le(36 + kRate * 2, 4);
    w += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(kRate, 4), le(kRate * 2, 4), le(2, 2), le(16, 2);
    w += "data";
    le(kRate * 2, 4);
    for (unsigned n = 0; n < kRate; n++)
        le(unsigned(short(std::lround(12000 * std::sin(2 * M_PI * 441 * n / kRate)))), 2);
    return write_file(path, w);
}

// 16 tracks, one a channel: three-note chords every 250 ms for `seconds`, 120 beats a minute.
std::string song(double seconds) {
    std::string m = "MThd";
    put_be(m, 6, 4), put_be(m, 1, 2), put_be(m, 16, 2), put_be(m, 480, 2);
    unsigned chords = unsigned(seconds * 4);
    for (unsigned c = 0; c < 16; c++) {
        std::string t = var(0) + char(0xC0 | c) + char(c);
        for (unsigned k = 0; k < chords; k++) {
            unsigned root = 36 + (c * 5 + k * 7) % 48;
            for (unsigned i = 0; i < 3; i++)
                t += var(0) + char(0x90 | c) + char(root + 4 * i) + char(80 + c);
            t += var(200);
            for (unsigned i = 0; i < 3; i++)
                t += (i ? var(0) : std::string()) + char(0x80 | c) + char(root + 4 * i) + char(0);
            t += var(40);
        }
        t += var(0) + "\xFF\x2F" + char(0);
        m += "MTrk";
        put_be(m, unsigned(t.size()), 4);
        m += t;
    }
    return m;
}

double child_cpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a command, or -1 when it fails.
double cpu_of(const std::string& cmd) {
    double t0 = child_cpu();
    if (system((cmd + " >/dev/null 2>&1").c_str()) != 0) return -1;
    return child_cpu() - t0;
}

const char kUsage[] =
    "usage: bench_sound_midi [--help]\n"
    "A 16-channel MIDI file played by sndrender --midi beside fluidsynth playing it from the\n"
    "same instruments' SoundFont; prints seconds of song per second of CPU of each and their\n"
    "ratio.\n";

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    double seconds = getenv("HANDSET_BENCH_QUICK") ? 5 : 60;
    std::string dir = "/tmp/bench_sound_midi." + std::to_string(getpid());
    if (system(("mkdir -p " + dir).c_str()) != 0) return 1;
    std::string desc = "bank 1 bench\nsample 1 s441.wav root 60 loop 100 44000\n";
    for (int i = 0; i < 16; i++)
        desc += "instrument " + std::to_string(i) +
                " 1 rate nomod adsr 4096:10000:-,2048:200000:SUST,0:100000:LAST\n";
    std::string font = dir + "/bank.sf2", bank = dir + "/bank.irez", mid = dir + "/song.mid";
    bool ok = write_wav(dir + "/s441.wav") && write_file(dir + "/bank.txt", desc) &&
              write_file(mid, song(seconds)) &&
              system((std::string(MKBANK) + " --sf2 " + font + " " + dir + "/bank.txt " + bank +
                      " >/dev/null")
                         .c_str()) == 0;
    double ours = ok ? cpu_of(std::string(SNDRENDER) + " --bank " + bank + " --midi " + mid + " " +
                              dir + "/ours.wav")
                     : -1;
    double theirs = ok ? cpu_of("fluidsynth -ni -q -R 0 -C 0 -r 44100 -o synth.cpu-cores=1 -F " +
                                dir + "/fs.wav " + font + " " + mid)
                       : -1;
    if (system(("rm -rf " + dir).c_str()) != 0) return 1;
    if (ours <= 0 || theirs <= 0) {
        fprintf(stderr, "bench_sound_midi: a render failed\n");
        return 1;
    }
    printf("seconds of a 16-channel song per CPU second: engine %.1f, fluidsynth %.1f; ratio "
           "engine/fluidsynth %.2fx\n",
           seconds / ours, seconds / theirs, theirs / ours);
    std::string out = bench_out_path(argc, argv);
    return bench_add_record(out, "BM_SndrenderSong", ours * 1e9) &&
                   bench_add_record(out, "BM_FluidsynthSong", theirs * 1e9)
               ? 0
               : 1;
}
