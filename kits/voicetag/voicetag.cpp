// The voice-tag recogniser: endpointing by frame energy, band energies by Goertzel filters,
// time normalisation into twenty stretches, templates, and matching by dynamic time warping of
// the stretches with a threshold.
#include "kits/voicetag/voicetag.h"

#include <cmath>
#include <cstring>

VtTuning vt_tuning = {900, 600, 900, 2500, 400};

namespace {

constexpr u32 kFrame = 2 * VT_BLOCK_SAMPLES; // 25 ms
constexpr u32 kNoiseFrames = 4;              // the first 100 ms measure the noise floor
constexpr u32 kStartFrames = 3;              // speech this long starts a word
constexpr u32 kEndFrames = 12;               // silence this long ends it (300 ms)
constexpr u32 kLeastWordFrames = 6;          // 150 ms
constexpr u32 kMostWordFrames = 120;         // 3 s
constexpr u32 kGraceFrames = 40;             // beyond the time-out
constexpr u32 kSteadyFrames = 40;            // a sound from the start this long is noise
constexpr u32 kMostRecordings = 4;
constexpr u32 kFeatures = VT_BANDS * VT_STRETCHES;
constexpr u8 kMagic = 0x56, kVersion = 1;

const float kCentres[VT_BANDS] = {300, 420, 580, 800, 1100, 1500, 2000, 2700, 3500};
const float kSpread[4] = {0.86f, 0.95f, 1.05f, 1.14f};

struct Word {
    s8 f[kFeatures]; // stretch-major, quarter-nat steps around the word's mean band energy
};

struct State {
    const VtPlatform* platform;
    VtRequest request;
    bool submitted;
    Word recordings[kMostRecordings];
    u32 recording_count;
    Word heard;
    bool have_heard;
    u8 trained[VT_TEMPLATE_BYTES];
    bool have_trained;
    float frames[kMostWordFrames + kEndFrames][VT_BANDS];
} g;

float goertzel_power(const float* x, u32 n, float hz) {
    float w = 2.0f * float(M_PI) * hz / float(VT_RATE), c = 2.0f * cosf(w);
    float s1 = 0, s2 = 0;
    for (u32 i = 0; i < n; i++) {
        float s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The band log energies of one frame (pre-emphasised and windowed), and its RMS level.
float frame_features(const s16* in, float out[VT_BANDS]) {
    float x[kFrame];
    double sum = 0;
    for (u32 i = 0; i < kFrame; i++) {
        sum += double(in[i]) * in[i];
        float prev = i ? float(in[i - 1]) : float(in[0]);
        float hamming = 0.54f - 0.46f * cosf(2.0f * float(M_PI) * float(i) / float(kFrame - 1));
        x[i] = (float(in[i]) - 0.95f * prev) * hamming;
    }
    for (u32 b = 0; b < VT_BANDS; b++) {
        float p = 0;
        for (float s : kSpread)
            p += goertzel_power(x, kFrame, kCentres[b] * s);
        out[b] = logf(p + 1.0f);
    }
    return float(sqrt(sum / kFrame));
}

// The frames of a word into twenty stretches, each band taken around the word's mean.
void normalise(const float (*frames)[VT_BANDS], u32 count, Word* w) {
    float mean = 0;
    for (u32 i = 0; i < count; i++)
        for (u32 b = 0; b < VT_BANDS; b++)
            mean += frames[i][b];
    mean /= float(count * VT_BANDS);
    for (u32 s = 0; s < VT_STRETCHES; s++) {
        u32 a = s * count / VT_STRETCHES, e = (s + 1) * count / VT_STRETCHES;
        if (e <= a) e = a + 1;
        for (u32 b = 0; b < VT_BANDS; b++) {
            float v = 0;
            for (u32 i = a; i < e; i++)
                v += frames[i][b];
            v = (v / float(e - a) - mean) * 4.0f;
            w->f[s * VT_BANDS + b] = s8(v > 127 ? 127 : v < -127 ? -127 : lroundf(v));
        }
    }
}

// Endpointing over a source of blocks; frames of the word go to g.frames.
struct Endpointer {
    u32 frames = 0, noise_frames = 0, speech_run = 0, silence_run = 0, word_frames = 0;
    u32 early = 0; // loud frames from the start on
    float noise = 0, threshold = 0;
    bool in_word = false, done = false;
    u32 result = 0;

    // One frame in; true once the run is decided.
    bool feed(const s16* frame) {
        float bands[VT_BANDS];
        float rms = frame_features(frame, bands);
        frames++;
        // Sound from the start: a word that then stops came too soon, a sound that goes on is
        // the noise floor.
        if (early) {
            if (rms < float(vt_tuning.speech_rms)) return finish(VT_TOO_SOON);
            return ++early >= kSteadyFrames ? finish(VT_TOO_NOISY) : false;
        }
        if (noise_frames < kNoiseFrames) {
            if (rms >= float(vt_tuning.speech_rms) * 2) {
                early = 1;
                return false;
            }
            noise += rms;
            if (++noise_frames == kNoiseFrames) {
                noise /= kNoiseFrames;
                if (noise > float(vt_tuning.noisy_rms)) return finish(VT_TOO_NOISY);
                threshold = noise * 4 > float(vt_tuning.speech_rms) ? noise * 4
                                                                    : float(vt_tuning.speech_rms);
            }
            return false;
        }
        bool loud = rms >= threshold;
        if (!in_word) {
            if (loud) {
                memcpy(g.frames[speech_run], bands, sizeof bands);
                if (++speech_run >= kStartFrames) {
                    in_word = true;
                    word_frames = speech_run;
                }
            } else {
                speech_run = 0;
            }
            return false;
        }
        if (word_frames >= kMostWordFrames + kEndFrames) return finish(VT_TOO_LONG);
        memcpy(g.frames[word_frames++], bands, sizeof bands);
        silence_run = loud ? 0 : silence_run + 1;
        if (silence_run >= kEndFrames) {
            word_frames -= silence_run;
            if (word_frames > kMostWordFrames) return finish(VT_TOO_LONG);
            return finish(word_frames < kLeastWordFrames ? VT_FADED : VT_HEARD);
        }
        return false;
    }
    bool finish(u32 r) {
        result = r;
        done = true;
        return true;
    }
    // The end of the audio: a word still running ends here.
    u32 end() {
        if (done) return result;
        if (early) return VT_TOO_SOON;
        if (in_word) {
            word_frames -= silence_run;
            return word_frames < kLeastWordFrames  ? VT_FADED
                   : word_frames > kMostWordFrames ? VT_TOO_LONG
                                                   : VT_HEARD;
        }
        return VT_TOO_SOFT;
    }
};

// Dynamic time warping of the stretches, each step the mean absolute band difference; the
// distance is the path's cost per step in hundredths of a quarter-nat.
u32 word_distance(const Word& a, const Word& b) {
    constexpr u32 n = VT_STRETCHES;
    u32 cost[n][n], steps[n][n];
    for (u32 i = 0; i < n; i++)
        for (u32 j = 0; j < n; j++) {
            u32 d = 0;
            for (u32 k = 0; k < VT_BANDS; k++) {
                s32 v = s32(a.f[i * VT_BANDS + k]) - s32(b.f[j * VT_BANDS + k]);
                d += u32(v < 0 ? -v : v);
            }
            d = d * 100 / VT_BANDS;
            // A band of two stretches each way around the diagonal.
            if ((i > j ? i - j : j - i) > 2) d = 1u << 20;
            u32 best = 0, s = 1;
            if (i || j) {
                best = ~0u;
                auto take = [&](u32 c, u32 st) {
                    if (c < best) best = c, s = st + 1;
                };
                if (i) take(cost[i - 1][j], steps[i - 1][j]);
                if (j) take(cost[i][j - 1], steps[i][j - 1]);
                if (i && j) take(cost[i - 1][j - 1], steps[i - 1][j - 1]);
            }
            cost[i][j] = best + d;
            steps[i][j] = s;
        }
    return cost[n - 1][n - 1] / steps[n - 1][n - 1];
}

void to_template(const Word& w, u32 recordings, u8* out) {
    out[0] = kMagic;
    out[1] = kVersion;
    out[2] = u8(recordings);
    memcpy(out + 3, w.f, kFeatures);
}

bool from_template(const u8* t, Word* w) {
    if (!vt_template_valid(t)) return false;
    memcpy(w->f, t + 3, kFeatures);
    return true;
}

} // namespace

static_assert(3 + kFeatures == VT_TEMPLATE_BYTES);

bool vt_template_valid(const u8* t) {
    return t && t[0] == kMagic && t[1] == kVersion && t[2] >= 1 && t[2] <= kMostRecordings;
}

u32 vt_distance(const u8* a, const u8* b) {
    Word x, y;
    if (!from_template(a, &x) || !from_template(b, &y)) return ~0u;
    return word_distance(x, y);
}

void vt_init(const VtPlatform* platform) {
    memset(&g, 0, sizeof g);
    g.platform = platform;
}

void vt_shutdown() {
    const VtPlatform* p = g.platform;
    memset(&g, 0, sizeof g);
    (void)p;
}

void vt_request_reset(VtRequest* request) {
    memset(request, 0, sizeof *request);
}

void vt_submit(const VtRequest* request) {
    g.request = *request;
    g.submitted = true;
}

u32 vt_listen(u8) {
    const VtPlatform* p = g.platform;
    if (!p || !g.submitted) return VT_FAILED;
    bool training = g.request.mode[2] == 1;
    if (!p->audio_open(&g.request)) return VT_FAILED;
    Endpointer e;
    u32 most = g.request.seconds * (VT_RATE / kFrame) + kGraceFrames;
    s16 frame[kFrame];
    bool ended = false;
    while (!e.done && e.frames < most && !ended) {
        for (u32 half = 0; half < 2 && !ended; half++)
            ended = !p->audio_read(frame + half * VT_BLOCK_SAMPLES);
        if (!ended) e.feed(frame);
    }
    p->audio_close();
    u32 r = e.end();
    if (r != VT_HEARD) return r;
    Word w;
    normalise(g.frames, e.word_frames, &w);
    if (training) {
        if (g.recording_count == kMostRecordings) {
            memmove(&g.recordings[0], &g.recordings[1], sizeof(Word) * (kMostRecordings - 1));
            g.recording_count--;
        }
        g.recordings[g.recording_count++] = w;
    } else {
        g.heard = w;
        g.have_heard = true;
    }
    return VT_HEARD;
}

bool vt_template_of(const s16* samples, u32 count, u8* out, u32* result) {
    Endpointer e;
    u32 at = 0;
    for (; at + kFrame <= count && !e.done; at += kFrame)
        e.feed(samples + at);
    *result = e.end();
    if (*result != VT_HEARD) return false;
    Word w;
    normalise(g.frames, e.word_frames, &w);
    to_template(w, 1, out);
    return true;
}

u32 vt_train_begin() {
    g.have_trained = false;
    if (!g.recording_count) return VT_NO_WORD;
    for (u32 i = 0; i < g.recording_count; i++)
        for (u32 j = i + 1; j < g.recording_count; j++)
            if (word_distance(g.recordings[i], g.recordings[j]) > vt_tuning.train_distance) {
                g.recording_count = 0;
                return VT_DISSIMILAR;
            }
    Word mean;
    for (u32 k = 0; k < kFeatures; k++) {
        s32 sum = 0;
        for (u32 i = 0; i < g.recording_count; i++)
            sum += g.recordings[i].f[k];
        mean.f[k] = s8(sum / s32(g.recording_count));
    }
    to_template(mean, g.recording_count, g.trained);
    g.have_trained = true;
    return VT_OK;
}

u32 vt_train_check() {
    const VtPlatform* p = g.platform;
    if (!g.have_trained) return VT_NO_WORD;
    u8 t[VT_TEMPLATE_BYTES];
    if (!p || !p->first_tag(t)) return VT_NO_TAGS;
    do {
        if (vt_distance(t, g.trained) < vt_tuning.similar_distance) return VT_SIMILAR;
    } while (p->next_tag(t));
    return VT_OK;
}

u32 vt_train_finish() {
    if (!g.have_trained || !g.platform) return VT_NO_WORD;
    g.platform->template_ready(g.trained);
    g.have_trained = false;
    g.recording_count = 0;
    return VT_OK;
}

u32 vt_match(u8, u32* identity) {
    const VtPlatform* p = g.platform;
    *identity = ~0u;
    if (!g.have_heard) return VT_NO_WORD;
    g.have_heard = false;
    u8 t[VT_TEMPLATE_BYTES], heard[VT_TEMPLATE_BYTES];
    to_template(g.heard, 1, heard);
    if (!p || !p->first_tag(t)) return VT_NO_TAGS;
    u32 best = ~0u;
    do {
        u32 d = vt_distance(t, heard);
        if (d < best) {
            best = d;
            *identity = p->tag_identity();
        }
    } while (p->next_tag(t));
    if (best >= vt_tuning.match_distance) {
        *identity = ~0u;
        return VT_NO_MATCH;
    }
    return VT_OK;
}
