// MD5 and SHA-1 digest natives (stack convention) of java.security's MD5 and SHA engines: the
// engine object's instance words are the kernel's digest context itself (MD5: words 0-21, word 22
// the array that receives the digest; SHA-1: words 0-22).
#include <cstring>

#include "native/stub_preamble.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/crypto/sha1.h"

namespace {

constexpr u32 kMd5ContextWords = 22; // count, state and block; the digest bytes are not kept
constexpr u32 kMd5OutputWord = 22;
static_assert(sizeof(Sha1Context) == 23 * 4);
static_assert(offsetof(Md5Context, digest) == kMd5ContextWords * 4);

Md5Context* md5_of(u32* p) {
    return native_fields<Md5Context>(native_object(p[0]));
}
Sha1Context* sha1_of(u32* p) {
    return native_fields<Sha1Context>(native_object(p[0]));
}

// The bytes of array b from off for len, or null with the exception raised.
const u8* array_range(ObjHandle* b, s32 off, s32 len) {
    if (!b) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    u32 size = handle_array_length(b);
    if (off < 0 || len < 0 || u32(off) > size || u32(len) > size - u32(off)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return nullptr;
    }
    return native_fields<u8>(b) + off;
}

// MD5's final step on a copy, so that the digest bytes never land on the object's word 22.
void md5_finish(u32* p, u8 out[16]) {
    Md5Context copy;
    memcpy(&copy, md5_of(p), kMd5ContextWords * 4);
    md5_final(&copy);
    memcpy(md5_of(p), &copy, kMd5ContextWords * 4);
    memcpy(out, copy.digest, 16);
}

} // namespace

NATIVE_METHOD("java/security/MD5", "engineUpdate", "([BII)V", md5_updateBytes) {
    const u8* in = array_range(native_object(p[1]), s32(p[2]), s32(p[3]));
    if (in) md5_update(md5_of(p), in, p[3]);
    return p;
}

NATIVE_METHOD("java/security/MD5", "engineUpdate", "(B)V", md5_updateByte) {
    u8 byte = u8(p[1]);
    md5_update(md5_of(p), &byte, 1);
    return p;
}

NATIVE_METHOD("java/security/MD5", "engineReset", "()V", md5_reset) {
    md5_init(md5_of(p));
    return p;
}

NATIVE_METHOD("java/security/MD5", "finishIntoOwnArray", "()V", md5_digestOwn) {
    ObjHandle* out = native_object(native_fields(native_object(p[0]))[kMd5OutputWord]);
    u8* to = const_cast<u8*>(array_range(out, 0, 16));
    if (!to) return p;
    u8 digest[16];
    md5_finish(p, digest);
    memcpy(to, digest, 16);
    return p;
}

NATIVE_METHOD("java/security/MD5", "finishInto", "([BI)I", md5_digestAt) {
    u8* to = const_cast<u8*>(array_range(native_object(p[1]), s32(p[2]), 16));
    if (!to) return native_return(p, 0);
    u8 digest[16];
    md5_finish(p, digest);
    memcpy(to, digest, 16);
    md5_init(md5_of(p));
    return native_return(p, 16);
}

NATIVE_METHOD("java/security/SHA", "engineUpdate", "([BII)V", sha1_updateBytes) {
    const u8* in = array_range(native_object(p[1]), s32(p[2]), s32(p[3]));
    if (in) sha1_update(sha1_of(p), in, p[3]);
    return p;
}

NATIVE_METHOD("java/security/SHA", "engineUpdate", "(B)V", sha1_updateByte) {
    u8 byte = u8(p[1]);
    sha1_update(sha1_of(p), &byte, 1);
    return p;
}

NATIVE_METHOD("java/security/SHA", "engineReset", "()V", sha1_reset) {
    sha1_init(sha1_of(p));
    return p;
}

NATIVE_METHOD("java/security/SHA", "finishAndClear", "([B)V", sha1_digestCleared) {
    u8* to = const_cast<u8*>(array_range(native_object(p[1]), 0, 20));
    if (!to) return p;
    u8 digest[20];
    sha1_final(digest, sha1_of(p));
    memcpy(to, digest, 20);
    return p;
}

NATIVE_METHOD("java/security/SHA", "finishInto", "([BI)I", sha1_digestAt) {
    u8* to = const_cast<u8*>(array_range(native_object(p[1]), s32(p[2]), 20));
    if (!to) return native_return(p, 0);
    u8 digest[20];
    sha1_final(digest, sha1_of(p));
    memcpy(to, digest, 20);
    sha1_init(sha1_of(p));
    return native_return(p, 20);
}
