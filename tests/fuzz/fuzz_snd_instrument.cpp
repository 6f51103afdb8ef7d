// libFuzzer target: any bytes as an "INST" resource build no instrument, or one within its
// limits (LFOs, curves, stages, splits) whose samples come from the bank; freeing it releases
// every sample and leaves no block behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "sound/snd_instrument.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"
#include "tests/support/host_kernel.h"

// No flash here: every open fails.
FfsFile* ffs_open_w(u32, const u16*, u32, const char*) {
    return word_ptr<FfsFile>(kFfsErrNoEntry);
}
u32 ffs_size(FfsFile*) {
    return kFfsErrNotOpen;
}
u32 fs_read(void*, u32, u32, FfsFile*) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_seek(FfsFile*, s32, u32) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_close(FfsFile*) {
    return 0;
}
u64 time_raw_ms() {
    return 0;
}

SndMixer* snd_mixer;

namespace {

void put(std::string& s, u32 v, int bytes) {
    for (int b = bytes - 1; b >= 0; b--)
        s += char(v >> (8 * b));
}

// Samples 0 to 3: 8-bit mono in format 1, and 16-bit mono in the engine's header.
void open_bank() {
    std::string file = "IREZ";
    put(file, 0, 4);
    put(file, 4, 4);
    for (u32 id = 0; id < 4; id++) {
        std::string d;
        if (id & 1) {
            put(d, 1, 2), put(d, 1, 2), d += std::string(6, '\0'), put(d, 0, 2);
            put(d, 0, 4), put(d, 64, 4), put(d, 11025u << 16, 4), put(d, 8, 4), put(d, 40, 4);
            d += char(0), d += char(60), d += std::string(64, char(100 + id));
        } else {
            put(d, 3, 2), d += "none", put(d, 22050u << 16, 4), put(d, 64, 4), put(d, 128, 4);
            put(d, 0, 4), put(d, 64, 4), put(d, 60, 2), put(d, 1, 2), put(d, 16, 2);
            d.resize(2 + 124, '\0');
            d += std::string(128, char(id));
        }
        put(file, u32(file.size() + 17 + d.size()), 4);
        file += "snd ";
        put(file, id, 4);
        file += char(0);
        put(file, u32(d.size()), 4);
        file += d;
    }
    void* image = snd_alloc(u32(file.size()));
    memcpy(image, file.data(), file.size());
    if (!snd_openMemoryResourceFile(image, u32(file.size()))) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    if (!snd_mixer) {
        snd_mixer = static_cast<SndMixer*>(snd_alloc(sizeof(SndMixer)));
        open_bank();
    }
    long before = host_kernel::live_blocks();
    // In a block of its own size, so that a read past the resource is caught.
    auto* data = static_cast<u8*>(malloc(size ? size : 1));
    if (size) memcpy(data, bytes, size);
    SndInstrument* in = snd_buildInstrument(1, data, u32(size));
    if (in) {
        if (in->lfo_count > kSndInstrumentLfos || in->curve_count > kSndCurves ||
            in->split_count > kSndMaxSplits || in->envelope.stage >= kSndEnvelopeStages)
            abort();
        for (u32 c = 0; c < in->curve_count; c++)
            if (in->curves[c].points > kSndCurvePoints) abort();
        if (in->has_splits) {
            for (u32 i = 0; i < in->split_count; i++) {
                const SndInstrument* sub = snd_instrumentSplits(in)[i].sub;
                if (sub && (sub->lfo_count != in->lfo_count || sub->frames == 0 ||
                            snd_sampleCacheIndex(sub->data) < 0))
                    abort();
            }
        } else if (in->frames == 0 || snd_sampleCacheIndex(in->data) < 0) {
            abort();
        }
        for (u32 i = 0; i < 4; i++)
            snd_curveValue(&in->curves[i], s32(i * 40));
        snd_freeInstrument(in);
    }
    SndKeySplit k;
    if (size >= 1) snd_readKeySplit(data, u32(size), bytes[0], &k);
    free(data);
    if (host_kernel::live_blocks() != before) abort();
    return 0;
}

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
