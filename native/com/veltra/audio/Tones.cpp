// com.veltra.audio.Tone natives (stack convention): sine tones and DTMF keys of the kernel. A
// tone's peer (a Tone object) holds the kernel tone in word 0 and, in word 1, whether the tone
// ended before the peer could take it; the tone's user value is a global reference to its peer,
// which keeps the peer from the collector while the tone may still write to it (a program may
// drop its peer as soon as the tone starts), and which is deleted once the link is undone. The
// natives' tone lock (a leaf lock) guards both sides of that link: it is taken by the tone-done
// routine on the sound output thread and never held while calling the engine.
#include "jvm/runtime/jni/jniref.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/sound/tone.h"

namespace {

LockWord native_tone_lock;
constexpr s32 kDtmfVolume = 100;

} // namespace

// Called by the kernel when a tone ends: peer and tone forget each other.
void toneNative_toneDone(KernelTone* tone) {
    lock_acquire(&native_tone_lock);
    JRef ref = word_ptr<u32>(tone->completion_arg);
    if (ObjHandle* peer = ref_handle(ref)) {
        u32* w = native_fields(peer);
        if (w[0] == ptr_word(tone)) w[0] = 0;
        else w[1] = 1; // ended before the peer took it
    }
    tone->completion_arg = 0;
    lock_release(&native_tone_lock);
    if (ref) vm_deleteGlobalRef(ref);
}

// (frequency, duration ms, volume, peer) -> the tone's handle, or 0. The handle is stored in the
// peer only while the tone still plays.
NATIVE_METHOD("com/veltra/audio/Tone", "start", "(IIILcom/veltra/audio/Tone;)I", toneNative_start) {
    ObjHandle* peer = native_object(p[3]);
    JRef ref = nullptr;
    if (peer) {
        lock_acquire(&native_tone_lock);
        native_fields(peer)[0] = 0;
        native_fields(peer)[1] = 0;
        lock_release(&native_tone_lock);
        ref = vm_newGlobalRef(peer);
        if (!ref) return native_return(p, 0); // OutOfMemoryError pending
    }
    KernelTone* tone = tone_create(p[0], p[1], s32(p[2]), ptr_word(ref), toneNative_toneDone);
    if (!tone && ref) vm_deleteGlobalRef(ref); // no tone: nothing will call back
    if (tone && peer) {
        lock_acquire(&native_tone_lock);
        u32* w = native_fields(peer);
        if (!w[1]) w[0] = ptr_word(tone);
        lock_release(&native_tone_lock);
    }
    return native_return(p, ptr_word(tone));
}

NATIVE_METHOD("com/veltra/audio/Tone", "dtmfStart", "(II)V", toneNative_dtmfStart) {
    (void)p[1]; // the pair plays for its own fixed time
    dtmf_start(s32(p[0]), kDtmfVolume);
    return p;
}

NATIVE_METHOD("com/veltra/audio/Tone", "dtmfKey", "(CI)V", toneNative_dtmfKey) {
    dtmf_start_char(int(p[0] & 0xFFFF), kDtmfVolume);
    return p;
}

NATIVE_METHOD("com/veltra/audio/Tone", "dtmfStop", "()V", toneNative_dtmfStop) {
    dtmf_stop();
    return p;
}

// The peer lets go of its tone, which is then finished (its done routine runs) if it still
// plays on the voice it was given.
NATIVE_METHOD("com/veltra/audio/Tone", "stop", "()V", toneNative_stop) {
    u32* w = native_fields(native_object(p[0]));
    lock_acquire(&native_tone_lock);
    auto* tone = word_ptr<KernelTone>(w[0]);
    w[0] = 0;
    s32 voice = -1;
    JRef ref = nullptr;
    if (tone) {
        ref = word_ptr<u32>(tone->completion_arg);
        tone->completion_arg = 0;
        voice = tone->voice;
    }
    lock_release(&native_tone_lock);
    if (ref) vm_deleteGlobalRef(ref);
    if (tone && voice >= 0) snd_finishVoiceOf(voice, ptr_word(tone), 0);
    return p;
}
