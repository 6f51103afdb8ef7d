// Block and stream cipher natives of javax.crypto's engines: AES key set-up and one-block
// encryption and decryption (JNI convention) on the kernel's AES with the key schedule in a Java
// int[65] (words 0 to 4 (Nr + 1) - 1 the round keys, word 64 Nr), and RC4 (stack convention) with
// its state in the engine object: word 0 the 256-byte state array, 1 i, 2 j, 3 the key array.
#include <cstring>

#include "jvm/runtime/jni/jni.h"
#include "native/stub_preamble.h"
#include "ruda/port/crypto/aes.h"

namespace {

constexpr u32 kScheduleWords = 65;
constexpr u32 kRoundsWord = 64;
static_assert(AES_MAX_ROUND_KEY_WORDS < kRoundsWord);

bool range_ok(ObjHandle* b, s32 off, s32 len) {
    u32 size = handle_array_length(b);
    return off >= 0 && len >= 0 && u32(off) <= size && u32(len) <= size - u32(off);
}

void crypt(ExecEnv* e, JniRef schedule, JniRef out, s32 out_off, s32 out_len, JniRef in,
           s32 in_off, int encrypt) {
    JNIEnv* env = jni_env(e);
    if (!schedule || !out || !in) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    ObjHandle* rk = jni_handle(schedule);
    if (handle_array_length(rk) < kScheduleWords || !range_ok(jni_handle(in), in_off, AES_BLOCK) ||
        !range_ok(jni_handle(out), out_off, out_len) || out_len > s32(AES_BLOCK)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return;
    }
    jintArray keys = jni_ref<jintArray>(schedule);
    jint* words = env->GetIntArrayElements(keys, nullptr);
    jbyteArray input = jni_ref<jbyteArray>(in);
    jbyte* bytes = env->GetByteArrayElements(input, nullptr);
    u8 block[AES_BLOCK];
    int rc = -1;
    if (words && bytes)
        rc = aes_block(reinterpret_cast<const u32*>(words), u32(words[kRoundsWord]), encrypt,
                       reinterpret_cast<const u8*>(bytes), u32(in_off), block, 0);
    if (bytes) env->ReleaseByteArrayElements(input, bytes, JNI_ABORT);
    if (words) env->ReleaseIntArrayElements(keys, words, JNI_ABORT);
    if (rc != 0) {
        if (words && bytes) vm_throwIllegalStateException("key not set");
        return;
    }
    env->SetByteArrayRegion(jni_ref<jbyteArray>(out), out_off, out_len,
                            reinterpret_cast<const jbyte*>(block));
}

} // namespace

extern "C" void aes_setKey(ExecEnv* e, JniRef, JniRef schedule, JniRef key, s32 key_length,
                           u8 encrypt) {
    JNIEnv* env = jni_env(e);
    if (!schedule || !key) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    if (handle_array_length(jni_handle(schedule)) < kScheduleWords ||
        !range_ok(jni_handle(key), 0, key_length)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return;
    }
    if (key_length != 16 && key_length != 24 && key_length != 32) {
        vm_throwIllegalArgumentException("AES key must be 16, 24 or 32 bytes");
        return;
    }
    jbyteArray k = jni_ref<jbyteArray>(key);
    jbyte* bytes = env->GetByteArrayElements(k, nullptr);
    if (!bytes) return;
    u32 work[kScheduleWords] = {};
    u32 rounds = 0;
    aes_set_key(work, &rounds, reinterpret_cast<const u8*>(bytes), u32(key_length), encrypt);
    work[kRoundsWord] = rounds;
    env->ReleaseByteArrayElements(k, bytes, JNI_ABORT);
    env->SetIntArrayRegion(jni_ref<jintArray>(schedule), 0, kScheduleWords,
                           reinterpret_cast<const jint*>(work));
}
NATIVE_JNI("javax/crypto/AESCrypt", "setKey", "([I[BIZ)V", aes_setKey);

extern "C" void aes_encryptBlock(ExecEnv* e, JniRef, JniRef schedule, JniRef out, s32 out_off,
                                 s32 out_len, JniRef in, s32 in_off) {
    crypt(e, schedule, out, out_off, out_len, in, in_off, 1);
}
NATIVE_JNI("javax/crypto/AESCrypt", "encryptBlock", "([I[BII[BI)V", aes_encryptBlock);

extern "C" void aes_decryptBlock(ExecEnv* e, JniRef, JniRef schedule, JniRef out, s32 out_off,
                                 s32 out_len, JniRef in, s32 in_off) {
    crypt(e, schedule, out, out_off, out_len, in, in_off, 0);
}
NATIVE_JNI("javax/crypto/AESCrypt", "decryptBlock", "([I[BII[BI)V", aes_decryptBlock);

namespace {

enum : u32 { kState, kI, kJ, kKey };

} // namespace

NATIVE_METHOD("javax/crypto/RC4Crypt", "setKey", "([B)V", rc4_setKey) {
    ObjHandle* key = native_object(p[1]);
    if (!key) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    u32 n = handle_array_length(key);
    if (n == 0) {
        vm_throwIllegalArgumentException("empty RC4 key");
        return p;
    }
    u32* fields = native_fields(native_object(p[0]));
    fields[kKey] = p[1];
    fields[kI] = fields[kJ] = 0;
    if (!fields[kState]) {
        ObjHandle* state = gc_newArray(kTypeByte, 256);
        if (!state) {
            vm_throwOutOfMemoryError();
            return p;
        }
        fields = native_fields(native_object(p[0]));
        fields[kState] = ptr_word(state);
    }
    u8* s = native_fields<u8>(native_object(fields[kState]));
    const u8* k = native_fields<u8>(native_object(p[1]));
    for (u32 i = 0; i < 256; i++)
        s[i] = u8(i);
    u32 j = 0;
    for (u32 i = 0; i < 256; i++) {
        j = (j + s[i] + k[i % n]) & 255;
        u8 t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
    return p;
}

NATIVE_METHOD("javax/crypto/RC4Crypt", "process", "([BII[BI)V", rc4_process) {
    ObjHandle* in = native_object(p[1]);
    ObjHandle* out = native_object(p[4]);
    s32 in_off = s32(p[2]), len = s32(p[3]), out_off = s32(p[5]);
    u32* fields = native_fields(native_object(p[0]));
    if (!in || !out) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (!fields[kState]) {
        vm_throwIllegalStateException("key not set");
        return p;
    }
    if (!range_ok(in, in_off, len) || !range_ok(out, out_off, len)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return p;
    }
    u8* s = native_fields<u8>(native_object(fields[kState]));
    const u8* src = native_fields<u8>(in) + in_off;
    u8* dst = native_fields<u8>(out) + out_off;
    u32 i = fields[kI], j = fields[kJ];
    for (s32 n = 0; n < len; n++) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        u8 t = s[i];
        s[i] = s[j];
        s[j] = t;
        dst[n] = src[n] ^ s[(s[i] + s[j]) & 255];
    }
    fields[kI] = i;
    fields[kJ] = j;
    return p;
}
