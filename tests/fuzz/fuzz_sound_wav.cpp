// libFuzzer target: any bytes as a WAV sound for the sound natives give no sound, an error, or a
// sound whose data is a copy of bytes of the input, of a playable format, played at least as
// long as its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/sound/ksound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KernelSound* s = wav_sound_create(data, u32(size));
    if (!s || is_error_ptr(s)) return 0;
    if (s->length > size || (s->bits != 8 && s->bits != 16) || s->channels != 1 ||
        s->play_length < s->length || s->references != 1)
        abort();
    // The data is a run of the input's bytes.
    bool found = s->length == 0;
    for (size_t at = 0; !found && at + s->length <= size; at++)
        found = memcmp(data + at, s->data, s->length) == 0;
    if (!found) abort();
    efree(s->data);
    efree(s);
    return 0;
}
