// Songs: a 16-track MIDI file (a run of notes on every channel, one instrument per channel with
// an envelope) played to its end by sndrender --midi, beside fluidsynth and timidity rendering
// the same file from mkbank's SoundFont of the same instruments (fluidsynth -F and timidity -Ow,
// chorus and reverberation off; timidity interpolating linearly between frames, as the engine
// does) in the same run. All run as child processes; prints seconds of
// song rendered per second of CPU for each and the ratios (engine / peer). The notes never overlap
// on a channel and their releases end before the channel's next note, so no more voices sound than
// the engine's song budget allows and neither side steals one; channel 9 is percussion on both
// sides and neither bank has drums, so it is silent on both. The run fails unless the peers'
// renders have the engine's length and per-500 ms energy envelopes that agree with it.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"

namespace {

constexpr unsigned kRate = 44100;
// timidity lets the last notes ring on after their release: about 4 s of decaying sound (500 ms
// windows) after the song's end.
constexpr size_t kTimidityRing = 12;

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

// 16 tracks, one a channel, 120 beats a minute: a note every 250 ms for `seconds`, held 125 ms,
// growing louder over every 4 seconds.
std::string song(double seconds) {
    std::string m = "MThd";
    put_be(m, 6, 4), put_be(m, 1, 2), put_be(m, 16, 2), put_be(m, 480, 2);
    unsigned steps = unsigned(seconds * 4);
    for (unsigned c = 0; c < 16; c++) {
        std::string t = var(0) + char(0xC0 | c) + char(c);
        unsigned gap = 0; // each event's delta time is written once, before its status byte
        for (unsigned k = 0; k < steps; k++) {
            unsigned note = 36 + (c * 5 + k * 7) % 48;
            t += var(gap) + char(0x90 | c) + char(note) + char(32 + 5 * (k % 16) + c);
            t += var(120) + char(0x80 | c) + char(note) + char(0);
            gap = 120;
        }
        t += var(gap) + "\xFF\x2F" + char(0);
        m += "MTrk";
        put_be(m, unsigned(t.size()), 4);
        m += t;
    }
    return m;
}

// The energy of each 500 ms of a 16-bit stereo WAV's data (both channels), or empty when the file
// is no such WAV.
std::vector<double> envelope(const std::string& path) {
    std::vector<double> e;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return e;
    std::string w;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        w.append(buf, n);
    fclose(f);
    auto le = [&](size_t at, int n) {
        unsigned v = 0;
        for (int i = 0; i < n; i++)
            v |= unsigned(static_cast<unsigned char>(w[at + i])) << (8 * i);
        return v;
    };
    if (w.size() < 12 || w.compare(0, 4, "RIFF") || w.compare(8, 4, "WAVE")) return e;
    size_t at = 12, data = 0, length = 0;
    bool stereo16 = false;
    while (at + 8 <= w.size()) {
        size_t n = le(at + 4, 4);
        if (!w.compare(at, 4, "fmt ") && at + 24 <= w.size())
            stereo16 = le(at + 10, 2) == 2 && le(at + 22, 2) == 16;
        if (!w.compare(at, 4, "data")) {
            data = at + 8, length = std::min(n, w.size() - data);
            break;
        }
        at += 8 + n + (n & 1);
    }
    if (!stereo16 || !data) return e;
    const size_t window = kRate / 2 * 4;
    for (size_t i = 0; i + window <= length; i += window) {
        double sum = 0;
        for (size_t j = 0; j < window; j += 2) {
            double v = double(short(le(data + i + j, 2)));
            sum += v * v;
        }
        e.push_back(sum);
    }
    return e;
}

// Where the sound ends: the windows up to the last one above 1% of the loudest.
size_t sounding(const std::vector<double>& e) {
    double top = 0;
    for (double v : e)
        top = std::max(top, v);
    size_t n = e.size();
    while (n > 0 && e[n - 1] <= top / 100)
        n--;
    return n;
}

// The two renders hold the same song: the peer's sounding length b is a's within 1% (and a
// window), or up to `ring` windows longer, and the envelopes correlate above 0.9 over a's length.
bool same_song(const std::vector<double>& a, const std::vector<double>& b, double* r,
               size_t ring = 0) {
    size_t na = sounding(a), nb = sounding(b);
    *r = 0;
    double slack = 1 + 0.01 * double(na);
    if (!na || !nb || double(na) > double(nb) + slack || double(nb) > double(na + ring) + slack)
        return false;
    size_t n = std::min(na, nb);
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; i++)
        ma += a[i] / double(n), mb += b[i] / double(n);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    *r = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
    return *r > 0.9;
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
    "A 16-track MIDI file played by sndrender --midi beside fluidsynth and timidity -Ow\n"
    "playing it from the same instruments' SoundFont; prints seconds of song per second of CPU\n"
    "of each and the ratios, and fails when a peer's render differs from the engine's in\n"
    "length or energy envelope.\n";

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
    // timidity gets a configuration of its own: the one SoundFont.
    double timidity = ok && write_file(dir + "/timidity.cfg", "soundfont " + font + "\n")
                          ? cpu_of("timidity -c " + dir + "/timidity.cfg -Ow -o " + dir +
                                   "/tm.wav -s 44100 --output-stereo --output-16bit -EFresamp=l "
                                   "-EFreverb=0 -EFchorus=0 " +
                                   mid)
                          : -1;
    double r = 0, rt = 0;
    std::vector<double> mine = envelope(dir + "/ours.wav");
    bool same = ours > 0 && theirs > 0 && timidity > 0 &&
                same_song(mine, envelope(dir + "/fs.wav"), &r) &&
                same_song(mine, envelope(dir + "/tm.wav"), &rt, kTimidityRing);
    if (system(("rm -rf " + dir).c_str()) != 0) return 1;
    if (ours <= 0 || theirs <= 0 || timidity <= 0) {
        fprintf(stderr, "bench_sound_midi: a render failed\n");
        return 1;
    }
    if (!same) {
        fprintf(stderr,
                "bench_sound_midi: the renders differ (envelope correlation with fluidsynth "
                "%.3f, with timidity %.3f)\n",
                r, rt);
        return 1;
    }
    printf("seconds of a 16-channel song per CPU second: engine %.1f, fluidsynth %.1f, timidity "
           "%.1f\nratio engine/fluidsynth %.2fx, engine/timidity %.2fx (above 1: the engine "
           "renders more song per CPU second; envelopes correlate %.3f and %.3f)\n",
           seconds / ours, seconds / theirs, seconds / timidity, theirs / ours, timidity / ours, r,
           rt);
    std::string out = bench_out_path(argc, argv);
    return bench_add_record(out, "BM_SndrenderSong", ours * 1e9) &&
                   bench_add_record(out, "BM_FluidsynthSong", theirs * 1e9) &&
                   bench_add_record(out, "BM_TimiditySong", timidity * 1e9)
               ? 0
               : 1;
}
