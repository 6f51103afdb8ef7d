// Instruments built from "INST" resources: one sample, or one sub-instrument per key split,
// with the header's flags and the amplitude hook that rescales 8-bit samples.
#include <cstring>

#include "sound/snd_instrument.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kHeader = 14;

// Hook 0: 8-bit samples rescaled in place by numerator / denominator through a 256-entry map,
// the division rounding half away from zero.
void rescale8(u8* data, u32 bytes, s32 numerator, s32 denominator) {
    if (numerator == 0 || denominator == 0 || numerator == denominator) return;
    u8 map[256];
    for (s32 i = 0; i < 256; i++) {
        s32 product = (128 - i) * numerator;
        s32 half = denominator / 2;
        if ((product < 0) != (denominator < 0)) half = -half;
        s32 v = (product + half) / denominator;
        v = v < -128 ? -128 : v > 127 ? 127 : v;
        map[i] = u8(v - 128);
    }
    for (u32 i = 0; i < bytes; i++)
        data[i] = map[data[i]];
}

using AmplitudeHook = void (*)(u8* data, u32 bytes, s32 numerator, s32 denominator);
constexpr AmplitudeHook kHooks[4] = {rescale8, nullptr, nullptr, nullptr};

void flags_from(SndInstrument* in, const u8* r) {
    in->bypass = r[5] & 1;
    in->extended = (r[5] >> 1) & 1;
    in->hold = (r[5] >> 2) & 1;
    in->use_rate = (r[5] >> 3) & 1;
    in->no_loop = (r[5] >> 5) & 1;
    in->reserved_flag = (r[6] >> 2) & 1;
    in->modifier = (r[6] >> 3) & 1;
    in->fixed_pitch = (r[6] >> 6) & 1;
}

s16 volume_of(const SndInstrument* in, s16 volume) {
    return volume == 0 && in->modifier ? 100 : volume;
}

// The sample of an id into the instrument's sample part; the amplitude hook applied to a copy
// of its own when asked.
bool take_sample(SndInstrument* in, s32 id, const u8* r, s16 numerator, s16 denominator) {
    AmplitudeHook hook = !in->modifier && (r[6] & 0x10) && r[7] < 4 ? kHooks[r[7]] : nullptr;
    SndSampleEntry e;
    void* data = snd_getSample(id, &e);
    if (!data) return false;
    if (hook && e.bits == 8 && e.channels == 1 && numerator && denominator &&
        numerator != denominator) {
        snd_releaseSample(data);
        data = snd_getSampleCopy(id, &e);
        if (!data) return false;
        SndSampleEntry* slot = snd_sampleEntryAt(snd_sampleCacheIndex(data));
        if (slot) slot->id = -id;
        hook(static_cast<u8*>(data), e.bytes, numerator, denominator);
    }
    in->sample_id = s16(id);
    in->sample_root = s16(e.root_key);
    in->bits = e.bits;
    in->channels = e.channels;
    in->bytes = e.bytes;
    in->frames = e.frames;
    in->loop_start = e.loop_start;
    in->loop_end = e.loop_end;
    in->rate = e.rate;
    in->data = data;
    return true;
}

void header_fields(SndInstrument* in, const u8* r) {
    in->root_key = s16(snd_get16be(r + 2));
    in->pan = r[4];
    in->root_adjust = s16(snd_get16be(r + 8));
    in->volume_percent = volume_of(in, s16(snd_get16be(r + 10)));
    if (!in->modifier) {
        in->rescale = (r[6] >> 4) & 1;
        in->hook = r[7];
    }
}

SndInstrument* build(const u8* r, u32 length) {
    if (length < kHeader) return nullptr;
    u32 splits = snd_get16be(r + 12);
    if (splits > kSndMaxSplits) splits = kSndMaxSplits;
    if (kHeader + splits * 8 > length) return nullptr;
    bool split = splits > 1;
    u32 size = u32(sizeof(SndInstrument) + (split ? splits * sizeof(SndSplit) : 0));
    auto* in = static_cast<SndInstrument*>(snd_alloc(size));
    if (!in) return nullptr;
    flags_from(in, r);
    if (!snd_parseInstrumentTags(r, in, length)) {
        snd_free(in);
        return nullptr;
    }
    header_fields(in, r);
    if (!split) {
        if (!take_sample(in, s16(snd_get16be(r)), r, in->root_adjust, in->volume_percent)) {
            snd_free(in);
            return nullptr;
        }
        return in;
    }
    in->has_splits = 1;
    in->split_count = u16(splits);
    SndSplit* table = snd_instrumentSplits(in);
    for (u32 i = 0; i < splits; i++) {
        SndKeySplit k;
        snd_readKeySplit(r, length, i, &k);
        SndSplit& s = table[i];
        s.low_key = k.low_key;
        s.high_key = k.high_key;
        s.root_adjust = k.root_adjust;
        s.volume_percent = volume_of(in, k.volume_percent);
        auto* sub = static_cast<SndInstrument*>(snd_alloc(sizeof(SndInstrument)));
        if (!sub) continue;
        memcpy(sub, in, sizeof(SndInstrument));
        sub->has_splits = 0;
        sub->split_count = 0;
        sub->references = 0;
        sub->root_adjust = s.root_adjust;
        sub->volume_percent = s.volume_percent;
        if (!take_sample(sub, k.sample_id, r, s.root_adjust, s.volume_percent)) {
            snd_free(sub);
            continue;
        }
        s.sub = sub;
    }
    return in;
}

} // namespace

SndInstrument* snd_buildInstrument(s32 id, const u8* resource, u32 length) {
    if (!snd_mixer) return nullptr;
    void* fetched = nullptr;
    if (!resource) {
        fetched = snd_getResource(snd_type("INST"), id, &length);
        if (!fetched) return nullptr;
        resource = static_cast<const u8*>(fetched);
    }
    SndInstrument* in = build(resource, length);
    snd_free(fetched);
    return in;
}

void snd_freeInstrument(SndInstrument* in) {
    if (!in) return;
    if (in->has_splits) {
        SndSplit* table = snd_instrumentSplits(in);
        for (u32 i = 0; i < in->split_count; i++) {
            if (!table[i].sub) continue;
            snd_releaseSample(table[i].sub->data);
            snd_free(table[i].sub);
        }
    } else {
        snd_releaseSample(in->data);
    }
    snd_free(in);
}
