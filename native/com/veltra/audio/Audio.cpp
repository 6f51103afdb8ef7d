// com.veltra.audio.AudioControl and AudioEvents natives (stack convention): the audio path
// state, the key-press feedback settings, the vibration switch, and the event peer's two
// semaphores (word 0 waited on by a Java thread, word 1 signalled by the Java side).
#include "native/stub_preamble.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/power/vibrator.h"

NATIVE_METHOD("com/veltra/audio/AudioControl", "setAudioState", "(IIZI)V",
              audioNative_setAudioState) {
    eac_setAudioState(p[0], p[1], p[2] ? 1 : 0, p[3]);
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "setKeySoundMode", "(I)V",
              audioNative_setKeySoundMode) {
    eac_keytone_mode(p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "setKeySoundsOn", "(Z)V",
              audioNative_setKeySoundsOn) {
    eac_keytone_enable(p[1] ? 1 : 0);
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "setKeySoundVolume", "(I)V",
              audioNative_setKeySoundVolume) {
    eac_keytone_volume(s32(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "setVibrationOn", "(Z)V",
              audioNative_setVibrationOn) {
    vibrate_enable(p[1] ? 1 : 0);
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "nop1", "()V", audioNative_nop1) {
    return p;
}

NATIVE_METHOD("com/veltra/audio/AudioControl", "nop2", "(I)V", audioNative_nop2) {
    return p;
}

namespace {

u32* peer_words(u32* p) {
    return native_fields(native_object(p[0]));
}

void destroy_pair(u32* w) {
    for (int i = 0; i < 2; i++) {
        if (w[i]) sem_destroy(word_ptr<Semaphore>(w[i]));
        w[i] = 0;
    }
}

} // namespace

// True when both semaphores were made (the first stays in place when the second fails).
NATIVE_METHOD("com/veltra/audio/AudioEvents", "initEvents", "()Z", audioNative_initEvents) {
    u32* w = peer_words(p);
    bool made = true;
    for (int i = 0; i < 2 && made; i++) {
        Semaphore* s = sem_create();
        made = !is_error_ptr(s);
        if (made) w[i] = ptr_word(s);
    }
    return native_return(p, made ? 1 : 0);
}

// An interrupted wait ends the channel: both semaphores go, and the answer is false.
NATIVE_METHOD("com/veltra/audio/AudioEvents", "waitEvent", "()Z", audioNative_waitEvent) {
    u32* w = peer_words(p);
    if (!w[0]) return native_return(p, 0);
    if (sem_wait(word_ptr<Semaphore>(w[0])) == ERR_INTERRUPTED) {
        destroy_pair(w);
        return native_return(p, 0);
    }
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/audio/AudioEvents", "signalEvent", "(I)Z", audioNative_signalEvent) {
    u32* w = peer_words(p);
    if (p[1] == 0) {
        if (w[1]) sem_signal(word_ptr<Semaphore>(w[1]));
    } else {
        destroy_pair(w);
    }
    return native_return(p, 1);
}
