// The EAC audio interface with its voice codec: the rate, power, data-path, voice, route and
// output registers the driver programs; the playback and capture data registers as DMA
// endpoints paced at the sample rate in the simulation's time (a small FIFO each way, whose
// request line is raised while it has room or data); the headset jack on GPIO 82 and the
// amplifier line GPIO 67. Playback lands in a WAV file on the host (one file across rate
// changes, playback_wav.h), capture reads one or a tone.
// Control verbs (device "audio"): state, headset in|out, playback PATH|none,
// capture PATH|tone HZ [AMPLITUDE]|silence.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ruda/omap/3.2/eac-crvl/eac_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/media_parse.h"
#include "sim/devices/playback_wav.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr uint64_t kPace = kTicksPerSecond / 500; // at most 2 ms between pacing steps
constexpr uint32_t kFifo = 64;                    // frames each way

struct Capture {
    enum Kind { Silence, Tone, File } kind = Silence;
    double hz = 0, amplitude = 0;
    std::vector<int16_t> samples; // a file's first channel
    size_t next = 0;
};

struct Eac {
    uint16_t reg[EAC_SIZE / 2];
    // Playback.
    PlaybackWav wav;
    std::vector<uint32_t> pending; // frames not yet written to the file
    uint64_t play_start = 0, play_due = 0, played = 0, underruns = 0;
    uint32_t play_credit = 0;
    bool play_on = false;
    // Capture.
    Capture capture;
    uint64_t cap_start = 0, cap_due = 0, captured = 0, overruns = 0;
    uint32_t cap_credit = 0;
    uint64_t tone_phase = 0;
    bool cap_on = false;
    // Lines and pacing.
    bool jack = false;
    int pace_event = -1;
} g;

uint16_t& r(uint32_t off) {
    return g.reg[off / 2];
}

uint32_t rate() {
    return eac_code_rate(r(EAC_RATE));
}

bool powered() {
    return (r(EAC_POWER) & (EAC_POWER_ON | EAC_CLOCK_ON)) == (EAC_POWER_ON | EAC_CLOCK_ON);
}

// Frames the codec took reach the file at the rate they were played at.
void wav_flush() {
    g.wav.write(g.pending, rate());
    g.pending.clear();
}

int16_t capture_sample() {
    Capture& c = g.capture;
    switch (c.kind) {
    case Capture::Tone: {
        double t = double(g.tone_phase++) / rate();
        return int16_t(lround(c.amplitude * sin(2 * M_PI * c.hz * t)));
    }
    case Capture::File:
        return c.next < c.samples.size() ? c.samples[c.next++] : 0;
    default:
        return 0;
    }
}

void update_requests() {
    dma_request(EAC_PLAY_REQUEST, g.play_on && g.play_credit > 0);
    dma_request(EAC_CAPTURE_REQUEST, g.cap_on && g.cap_credit > 0);
}

void pace(void*);

void schedule_pace() {
    if (g.pace_event < 0 && (g.play_on || g.cap_on))
        // A step never lets the codec take more than half a FIFO, so a DMA that refills it
        // between steps keeps up at every rate (2 ms are 96 frames at 48 kHz).
        g.pace_event = schedule_event(
            ticks() + std::min<uint64_t>(kPace, kTicksPerSecond * (kFifo / 2) / rate()), pace,
            nullptr);
}

// The frames the codec took or made since the path started, by the clock.
uint64_t due(uint64_t start) {
    return (ticks() - start) * rate() / kTicksPerSecond;
}

void pace(void*) {
    models_lock();
    g.pace_event = -1;
    if (g.play_on) {
        uint64_t d = due(g.play_start);
        uint64_t add = d - g.play_due;
        g.play_due = d;
        // The codec drains the FIFO at the rate; what it finds empty is an underrun.
        uint64_t room = g.play_credit + add;
        if (room > kFifo) {
            g.underruns += room - kFifo;
            room = kFifo;
        }
        g.play_credit = uint32_t(room);
    }
    if (g.cap_on) {
        uint64_t d = due(g.cap_start);
        uint64_t owed = d - g.cap_due;
        g.cap_due = d;
        // A step that comes late (the host held this thread up) hands what fell due over a FIFO
        // at a time, as the codec would have over the steps it missed: the DMA takes each at
        // once. Samples are lost (an overrun) only when the DMA takes no more.
        for (;;) {
            uint64_t put = std::min<uint64_t>(owed, kFifo - g.cap_credit);
            g.cap_credit += uint32_t(put);
            owed -= put;
            if (!owed) break;
            uint32_t before = g.cap_credit;
            dma_request(EAC_CAPTURE_REQUEST, true);
            if (g.cap_credit == before) break;
        }
        g.overruns += owed;
        for (; owed; owed--)
            capture_sample();
    }
    update_requests();
    // The file follows the sound 50 ms at a time (and at once at a rate change, a stop, a
    // query of the state or a new path).
    if (g.pending.size() >= rate() / 20) wav_flush();
    schedule_pace();
    models_unlock();
}

void paths_changed() {
    bool play = powered() && (r(EAC_DATAPATH) & EAC_PATH_PLAY);
    bool cap = powered() && (r(EAC_DATAPATH) & EAC_PATH_CAPTURE);
    if (play && !g.play_on) {
        g.play_start = ticks();
        g.play_due = 0;
        g.play_credit = kFifo;
    }
    if (!play && g.play_on) wav_flush();
    if (cap && !g.cap_on) {
        g.cap_start = ticks();
        g.cap_due = 0;
        g.cap_credit = 0;
    }
    g.play_on = play;
    g.cap_on = cap;
    update_requests();
    schedule_pace();
}

uint32_t eac_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == EAC_CAPTURE_DATA) {
        if (g.cap_on && g.cap_credit > 0) {
            g.cap_credit--;
            g.captured++;
            v = uint16_t(capture_sample());
            if (!g.cap_credit) dma_request(EAC_CAPTURE_REQUEST, false);
        }
    } else if (off == EAC_STATUS) {
        v = r(EAC_STATUS);
        r(EAC_STATUS) = 0;
    } else if (off < EAC_SIZE) {
        v = r(off & ~1u);
    }
    models_unlock();
    return v;
}

void eac_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off == EAC_PLAY_DATA) {
        if (g.play_on && g.play_credit > 0) {
            g.play_credit--;
            g.played++;
            g.pending.push_back(value);
            if (!g.play_credit) dma_request(EAC_PLAY_REQUEST, false);
        }
    } else if (off < EAC_SIZE && off != EAC_STATUS && off != EAC_CAPTURE_DATA) {
        if ((off & ~1u) == EAC_RATE && r(EAC_RATE) != uint16_t(value)) wav_flush();
        r(off & ~1u) = uint16_t(value);
        if (off == EAC_POWER || off == EAC_DATAPATH) paths_changed();
    }
    models_unlock();
}

const DeviceOps kOps = {eac_read, eac_write};

// The jack and the headset key share GPIO 82 (the key shorts the line high).
void drive_jack() {
    gpio_drive(EAC_JACK_GPIO, g.jack || (keypad_down() >> 21 & 1));
}

bool read_wav(const std::string& path, std::vector<int16_t>* out, std::string* why) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *why = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> b;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    fclose(f);
    return wav_first_channel(b.data(), b.size(), out, why);
}

std::string state_text() {
    char b[400];
    uint32_t amp = gpio_bank_state(EAC_AMP_GPIO / 32).data_out >> (EAC_AMP_GPIO % 32) & 1;
    snprintf(b, sizeof b,
             "ok rate=%u powered=%d play=%d capture=%d voice=%u route=0x%x gain=%u output=%u "
             "amp=%u jack=%d played=%llu underruns=%llu captured=%llu overruns=%llu "
             "defaults=0x%x",
             rate(), powered() ? 1 : 0, g.play_on ? 1 : 0, g.cap_on ? 1 : 0, r(EAC_VOICE) & 1,
             r(EAC_ROUTE), r(EAC_GAIN), r(EAC_OUTPUT), amp, g.jack ? 1 : 0,
             (unsigned long long)g.played, (unsigned long long)g.underruns,
             (unsigned long long)g.captured, (unsigned long long)g.overruns, r(EAC_DEFAULTS));
    return b;
}

std::string control(const std::vector<std::string>& a) {
    std::lock_guard<std::recursive_mutex> hold(models_mutex());
    if (a.size() == 1 && a[0] == "state") {
        wav_flush();
        return state_text();
    }
    if (a.size() == 2 && a[0] == "headset" && (a[1] == "in" || a[1] == "out")) {
        g.jack = a[1] == "in";
        drive_jack();
        return "ok";
    }
    if (a.size() == 2 && a[0] == "playback") {
        wav_flush();
        std::string why;
        if (!g.wav.set_path(a[1] == "none" ? "" : a[1], &why)) return "error audio playback " + why;
        return "ok";
    }
    if (a.size() >= 2 && a[0] == "capture") {
        Capture c;
        if (a[1] == "silence" && a.size() == 2) {
            c.kind = Capture::Silence;
        } else if (a[1] == "tone" && (a.size() == 3 || a.size() == 4)) {
            c.kind = Capture::Tone;
            c.hz = atof(a[2].c_str());
            c.amplitude = a.size() == 4 ? atof(a[3].c_str()) : 16000;
        } else if (a.size() == 2) {
            std::string why;
            c.kind = Capture::File;
            if (!read_wav(a[1], &c.samples, &why)) return "error " + why;
        } else {
            return "error usage: audio capture PATH|tone HZ [AMPLITUDE]|silence";
        }
        g.capture = std::move(c);
        g.tone_phase = 0;
        return "ok";
    }
    return "error usage: audio state | headset in|out | playback PATH|none | "
           "capture PATH|tone HZ [AMPLITUDE]|silence";
}

// The jack and the files kept across the image's restarts.
std::string host_end(const std::vector<std::string>& a) {
    if (a.empty()) return "";
    return a[0] == "headset" || a[0] == "playback" || a[0] == "capture" ? a[0] : "";
}

} // namespace


void eac_model_init() {
    g.wav.close();
    g.~Eac();
    new (&g) Eac();
    map_device(EAC_PHYS, EAC_SIZE, &kOps, nullptr, "EAC audio interface");
    control_register("audio", control,
                     "state | headset in|out | playback PATH|none | capture PATH|tone HZ [AMPLITUDE]|silence");
    control_keep_host_ends("audio", host_end);
}

bool headset_jack_in() {
    return g.jack;
}

} // namespace sim
