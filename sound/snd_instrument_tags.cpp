// The extended data of "INST" resources: filter, envelope, curve and LFO tags, the default
// modulation-wheel vibrato, and the curves' evaluation.
#include <cstring>

#include "sound/snd_instrument.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kLast = snd_type("LAST");
constexpr u32 kHeader = 14;
constexpr u32 kSplitBytes = 8;

u32 upper(u32 code) {
    u32 out = 0;
    for (int s = 24; s >= 0; s -= 8) {
        u32 c = (code >> s) & 0xFF;
        if (c >= 'a' && c <= 'z') c -= 32;
        out |= c << s;
    }
    return out;
}

bool is_lfo_tag(u32 tag) {
    static constexpr u32 kTags[] = {snd_type("LPAM"), snd_type("LPFR"), snd_type("LPRE"),
                                    snd_type("PITC"), snd_type("VOLU"), snd_type("PAN "),
                                    snd_type("SPAN")};
    for (u32 t : kTags)
        if (t == tag) return true;
    return false;
}

// Bounded reads over the resource; a read past its end sets `bad`.
struct Reader {
    const u8* r;
    u32 length;
    u32 at;
    bool bad;
    bool need(u32 n) {
        if (bad || n > length || at > length - n) bad = true;
        return !bad;
    }
    u8 u8v() { return need(1) ? r[at++] : 0; }
    u32 u32v() {
        if (!need(4)) return 0;
        u32 v = snd_get32be(r + at);
        at += 4;
        return v;
    }
    u16 u16v() {
        if (!need(2)) return 0;
        u16 v = snd_get16be(r + at);
        at += 2;
        return v;
    }
    void skip(u32 n) {
        if (need(n)) at += n;
    }
};

// Envelope stages: false (the parse ends) for a ninth stage.
bool read_stages(Reader* in, SndEnvelope* e) {
    u32 n = in->u8v();
    if (n > kSndEnvelopeStages) return false;
    for (u32 i = 0; i < n && !in->bad; i++) {
        e->stage_level[i] = s32(in->u32v());
        e->stage_time[i] = s32(in->u32v());
        e->stage_flag[i] = upper(in->u32v());
    }
    return true;
}

void one_stage(SndEnvelope* e, s32 level) {
    memset(e, 0, sizeof *e);
    e->stage_level[0] = level;
    e->stage_flag[0] = kLast;
    e->sustain_scale = 0x10000;
}

} // namespace

void snd_flatEnvelope(SndEnvelope* e) {
    one_stage(e, 4096);
    e->level = 4096;
}

void snd_finalEnvelope(SndEnvelope* e) {
    memset(e->stage_level, 0, sizeof e->stage_level);
    memset(e->stage_time, 0, sizeof e->stage_time);
    memset(e->stage_flag, 0, sizeof e->stage_flag);
    e->stage_time[0] = 1;
    e->stage_flag[0] = kLast;
    e->mode = kLast;
    e->stage = 0;
    e->level = 0;
}

s32 snd_curveValue(const SndCurve* c, s32 input) {
    u32 points = c->points > kSndCurvePoints ? kSndCurvePoints : c->points;
    for (u32 k = 0; k + 1 < points; k++) {
        s32 x0 = c->key[k], x1 = c->key[k + 1];
        if (input < x0 || input > x1) continue;
        s32 y0 = c->value[k], y1 = c->value[k + 1];
        if (x0 == x1) return y0;
        return y0 + (((y1 - y0) * (((input - x0) * 256) / (x1 - x0))) >> 8);
    }
    return input;
}

bool snd_parseInstrumentTags(const u8* r, SndInstrument* in, u32 length) {
    one_stage(&in->envelope, 4096);
    in->cutoff = in->resonance = in->amount = 0;
    in->lfo_count = 0;
    in->curve_count = 0;
    if (length < kHeader) return false;
    u32 splits = snd_get16be(r + 12);
    if (splits > kSndMaxSplits) splits = kSndMaxSplits;
    u32 table_end = kHeader + splits * kSplitBytes;
    if (table_end > length) return false;

    bool dmod = false, ended = false;
    u32 lfos = 0;
    if (r[5] & 2) {
        u32 at = table_end;
        while (at + 2 <= length && snd_get16be(r + at) != 0x8000)
            at++;
        if (at + 2 <= length) { // the strings and 12 bytes carry nothing the engine uses
            Reader rd{r, length, at + 4, false};
            rd.skip(rd.u8v());
            rd.skip(rd.u8v());
            rd.skip(12);
            u32 tags = rd.u8v();
            for (u32 t = 0; t < tags && !rd.bad && !ended; t++) {
                u32 tag = upper(rd.u32v());
                if (tag == snd_type("LPGF")) {
                    in->cutoff = s32(rd.u32v());
                    in->resonance = s32(rd.u32v());
                    in->amount = s32(rd.u32v());
                } else if (tag == snd_type("DMOD")) {
                    dmod = true;
                } else if (tag == snd_type("ADSR")) {
                    ended = !read_stages(&rd, &in->envelope);
                } else if (tag == snd_type("CURV")) {
                    if (in->curve_count >= kSndCurves) {
                        ended = true;
                        break;
                    }
                    SndCurve c{};
                    c.source = upper(rd.u32v());
                    c.destination = upper(rd.u32v());
                    u32 points = rd.u8v();
                    if (points > kSndCurvePoints) {
                        ended = true;
                        break;
                    }
                    for (u32 k = 0; k < kSndCurvePoints + 1; k++)
                        c.key[k] = 127;
                    for (u32 k = 0; k < points; k++) {
                        c.key[k] = rd.u8v();
                        c.value[k] = s16(rd.u16v());
                    }
                    c.points = u16(points);
                    if (!rd.bad) in->curves[in->curve_count++] = c;
                } else if (is_lfo_tag(tag)) {
                    if (lfos >= kSndInstrumentLfos) {
                        ended = true;
                        break;
                    }
                    SndLfo& l = in->lfos[lfos];
                    memset(&l, 0, sizeof l);
                    one_stage(&l.envelope, 0x10000);
                    if (!read_stages(&rd, &l.envelope)) {
                        ended = true;
                        break;
                    }
                    l.period = s32(rd.u32v());
                    l.waveform = upper(rd.u32v());
                    l.steady_depth = s32(rd.u32v());
                    l.depth = s32(rd.u32v());
                    l.destination = tag;
                    lfos++;
                }
            }
            if (rd.bad) return false;
        }
    }
    if (ended) return true; // the LFOs read are not counted, no default vibrato
    in->lfo_count = u8(lfos);
    if (lfos <= 4 && in->curve_count <= 3 && !dmod) {
        SndCurve& c = in->curves[in->curve_count++];
        c = SndCurve{};
        c.source = snd_type("MODW");
        c.destination = snd_type("PITC");
        c.points = 2;
        c.key[0] = 0;
        c.value[0] = 0;
        c.key[1] = 127;
        c.value[1] = 256;
        c.key[2] = c.key[3] = c.key[4] = 127;
        SndLfo& l = in->lfos[in->lfo_count++];
        memset(&l, 0, sizeof l);
        one_stage(&l.envelope, 0x10000);
        l.destination = snd_type("PITC");
        l.waveform = snd_type("SINE");
        l.period = 180000;
        l.depth = 64;
    }
    return true;
}

bool snd_readKeySplit(const u8* r, u32 length, u32 index, SndKeySplit* e) {
    *e = SndKeySplit{};
    if (!r || length < kHeader || index >= snd_get16be(r + 12)) return false;
    u32 at = kHeader + index * kSplitBytes;
    if (index >= kSndMaxSplits || at + kSplitBytes > length) return false;
    e->low_key = r[at];
    e->high_key = r[at + 1];
    e->sample_id = s16(snd_get16be(r + at + 2));
    e->root_adjust = s16(snd_get16be(r + at + 4));
    e->volume_percent = s16(snd_get16be(r + at + 6));
    return true;
}
