// libFuzzer target: any bytes as a RIFF/WAVE file give no sound or a sound whose data lies
// inside what was read, in a format that is played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/mem/heap.h"
#include "ruda/port/sound/ksound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // In a block of its own size, so that a read past the file is caught.
    u8* file = static_cast<u8*>(malloc(size ? size : 1));
    if (size) memcpy(file, data, size);
    KernelSound* s = wav_sound_create(file, u32(size));
    if (s) {
        if (s->length > size || s->play_length < s->length || s->channels != 1 ||
            (s->bits != 8 && s->bits != 16) || s->rate > 48000 || s->references != 1)
            abort();
        if (s->length && !memmem(file, size, s->data, s->length)) abort();
        efree(s->data);
        efree(s);
    }
    free(file);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
