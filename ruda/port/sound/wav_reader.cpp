// The RIFF/WAVE reader of kernel sounds: mono 8- or 16-bit PCM files into a kernel sound.
#include <cstring>

#include "ruda/port/mem/heap.h"
#include "ruda/port/sound/ksound.h"

namespace {

u32 le32(const u8* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | u32(p[3]) << 24;
}
u16 le16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}

struct WavFormat {
    bool seen;
    u32 channels;
    u32 rate;
    u32 bits;
};

// Reads a "fmt " chunk whose data starts at p with `left` bytes of the file from there.
// Returns false when the format is not one we play.
bool read_format(const u8* p, u32 left, WavFormat* f) {
    if (left < 16) return false;
    if (le16(p) != 1) return false; // PCM only
    u32 channels = le16(p + 2), rate = le32(p + 4), bits = le16(p + 14);
    if (channels != 1 || rate > 48000 || (bits != 8 && bits != 16)) return false;
    *f = WavFormat{true, channels, rate, bits};
    return true;
}

u32 play_length_of(u32 length, u32 channels, u32 bits, u32 rate) {
    u32 frame_bytes = channels * bits / 8;
    u32 frames = rate * 120 / 1000;
    if (frames < kSoundFrames) frames = kSoundFrames;
    u32 minimum = frames * frame_bytes;
    return length > minimum ? length : minimum;
}

} // namespace

KernelSound* wav_sound_create(const void* buffer, u32 length) {
    const u8* file = static_cast<const u8*>(buffer);
    if (!file || length <= 11 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0)
        return nullptr;

    WavFormat format{};
    u8* data = nullptr;
    u32 data_length = 0;
    // Every chunk is bounded by the bytes left in the file; one that claims more ends the walk.
    for (u32 at = 12; length - at >= 8;) {
        const u8* id = file + at;
        u32 size = le32(file + at + 4);
        u32 left = length - at - 8;
        if (!memcmp(id, "ID3", 3) || !memcmp(id, "TAG", 3)) break;
        if (size > left) break;
        const u8* body = file + at + 8;
        if (!memcmp(id, "fmt ", 4)) {
            if (!read_format(body, left, &format)) break;
        } else if (!memcmp(id, "data", 4)) {
            if (!format.seen || data) break;
            data = static_cast<u8*>(emalloc(size ? size : 1));
            if (is_error_ptr(data)) {
                data = nullptr;
                break;
            }
            memcpy(data, body, size);
            data_length = size;
        }
        at += 8 + size;
    }
    if (!format.seen || !data) {
        if (data) efree(data);
        return nullptr;
    }
    auto* sound = static_cast<KernelSound*>(emallocz(sizeof(KernelSound)));
    if (is_error_ptr(sound)) {
        efree(data);
        return nullptr;
    }
    sound->data = data;
    sound->length = data_length;
    sound->channels = format.channels;
    sound->bits = format.bits;
    sound->rate = format.rate;
    sound->play_length = play_length_of(data_length, format.channels, format.bits, format.rate);
    sound->references = 1;
    return sound;
}

