// libFuzzer target: any bytes as a "snd " resource give no sample, or data inside the resource
// (the resource's own) or in a block of its own whose size the descriptor names; any bytes as
// IMA ADPCM packets decode within the output the packet count names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kits/sound/snd.h"
#include "sound/snd_sample.h"
#include "sound/snd_util.h"
#include "tests/support/host_kernel.h"

u64 time_raw_ms() {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    long before = host_kernel::live_blocks();
    // In a block of its own size, so that a read past the resource is caught.
    auto* data = static_cast<u8*>(malloc(size ? size : 1));
    if (size) memcpy(data, bytes, size);
    SndSampleInfo info;
    u8* d = static_cast<u8*>(snd_parseSample(data, u32(size), &info));
    if (d) {
        if ((info.bits != 8 && info.bits != 16) || (info.channels != 1 && info.channels != 2) ||
            info.loop_start > info.loop_end || info.loop_end > info.frames)
            abort();
        if (info.owner == data) {
            if (d < data || d + info.bytes > data + size) abort();
        } else if (info.owner != d || snd_blockSize(d) < info.bytes) {
            abort();
        }
        volatile u8 sum = 0;
        for (u32 i = 0; i < info.bytes; i++)
            sum = u8(sum + d[i]);
        if (info.owner != data) snd_free(d);
    }
    if (size >= 2) {
        u32 channels = 1 + (bytes[0] & 1), bits = (bytes[0] & 2) ? 8 : 16;
        u32 packets = u32(size / 34 / channels) + (bytes[1] & 1); // one too many at times
        std::vector<u8> out(u64(packets) * 64 * channels * bits / 8 + 1, 0xA5);
        bool ok = snd_decodeIma4(data, u32(size), out.data(), bits, packets, channels);
        if (ok != (u64(packets) * channels * 34 <= size) || out.back() != 0xA5) abort();
    }
    free(data);
    if (host_kernel::live_blocks() != before) abort();
    return 0;
}

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
