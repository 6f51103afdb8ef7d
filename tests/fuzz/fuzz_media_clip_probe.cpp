// A clip as the engine's probe reads it through its reader: whatever the bytes, the probe
// answers an outcome, its values stay within their buffers (every text terminated) and the
// figures it reports agree with its own tracks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kits/mediakit/player/clip_probe.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct Input {
    const uint8_t* data;
    size_t size, at;
};

s32 input_read(void* o, u8* buffer, u32 size) {
    auto* in = static_cast<Input*>(o);
    size_t n = size < in->size - in->at ? size : in->size - in->at;
    if (n) memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return s32(n);
}

s64 input_seek(void* o, s64 offset, s32 whence) {
    auto* in = static_cast<Input*>(o);
    s64 base = whence == 0 ? 0 : whence == 1 ? s64(in->at) : s64(in->size);
    if (base + offset < 0 || base + offset > s64(in->size)) return -1;
    in->at = size_t(base + offset);
    return s64(in->at);
}

ProbeResult g_result;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size, 0};
    s32 outcome = clip_probe(ProbeReader{&in, input_read, input_seek}, &g_result);
    if (outcome != PROBE_OK && outcome != PROBE_UNREADABLE && outcome != PROBE_NO_TRACK &&
        outcome != PROBE_NO_MEMORY)
        abort();
    const ProbeResult& r = g_result;
    if (r.value_count > PROBE_MAX_VALUES) abort();
    for (u32 i = 0; i < r.value_count; i++) {
        const ProbeValue& v = r.values[i];
        if (!memchr(v.key, 0, sizeof v.key) || !memchr(v.narrow, 0, sizeof v.narrow)) abort();
        bool ended = false;
        for (u16 unit : v.units)
            ended |= unit == 0;
        if (!ended) abort();
    }
    if (outcome == PROBE_OK && !r.has_audio && !r.has_video) abort();
    if (!r.has_video && (r.width || r.height || r.frame_rate)) abort();
    return 0;
}
