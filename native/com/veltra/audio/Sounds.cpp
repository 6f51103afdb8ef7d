// com.veltra.audio.Sound natives (stack convention): kernel sounds made from WAV data in a byte
// array; the holder's word 0 is the kernel sound.
#include "native/stub_preamble.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/sound/ksound.h"

namespace {

KernelSound* sound_of(u32* p) {
    return word_ptr<KernelSound>(native_fields(native_object(p[0]))[0]);
}

} // namespace

// The WAV parse of `length` bytes of the array: the error code, else 1 when a sound was made
// and 0 when not. A length outside the array (or a null array) reads nothing and gives 0.
s32 soundNative_parse(ObjHandle* array, s32 length, KernelSound** made) {
    *made = nullptr;
    if (!array || length < 0 || u32(length) > handle_array_length(array)) return 0;
    KernelSound* s = wav_sound_create(object_data<const u8>(array), u32(length));
    if (is_error_ptr(s)) return s32(ptr_word(s));
    *made = s;
    return s ? 1 : 0;
}

// A sound the holder had before is released, not lost with its reference.
NATIVE_METHOD("com/veltra/audio/Sound", "create", "([BI)I", soundNative_create) {
    KernelSound* s = nullptr;
    s32 r = soundNative_parse(native_object(p[1]), s32(p[2]), &s);
    u32* w = native_fields(native_object(p[0]));
    auto* old = word_ptr<KernelSound>(w[0]);
    w[0] = ptr_word(s);
    if (old) sound_release(old);
    return native_return(p, u32(r));
}

// Without the no-wait flag the call returns when the sound has ended (or could not start).
NATIVE_METHOD("com/veltra/audio/Sound", "play", "(IZ)Z", soundNative_play) {
    KernelSound* sound = sound_of(p);
    Semaphore* done = nullptr;
    if (!p[2]) {
        done = sem_create();
        if (is_error_ptr(done)) done = nullptr;
    }
    bool started = sound && sound_play(sound, s32(p[1]), done);
    if (done) {
        while (started && sem_wait(done) != 0) {
        }
        sem_destroy(done);
    }
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/audio/Sound", "stop", "()V", soundNative_stop) {
    if (KernelSound* sound = sound_of(p)) sound_stop(sound);
    return p;
}

NATIVE_METHOD("com/veltra/audio/Sound", "release", "()V", soundNative_release) {
    u32* w = native_fields(native_object(p[0]));
    auto* sound = word_ptr<KernelSound>(w[0]);
    w[0] = 0;
    if (sound) sound_release(sound);
    return p;
}
