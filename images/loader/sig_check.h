// The signature of a boot package: the file of the package's stem with ".sig", holding the
// package's digest and an RSA signature (PKCS#1 v1.5 type-1 padding) of that digest, checked with
// the loader's public key. The sizes of the key, the signature and the digest live here and in
// the key's one definition (loader_key.cpp.in), so that a stronger key and digest replace them
// together.
#pragma once

#include "ruda/port/errors/errors.h"

constexpr u32 kSigDigestBytes = 16; // MD5
constexpr u32 kSigBlockBytes = 64;  // a 512-bit RSA signature
constexpr u32 kSigFileBytes = kSigDigestBytes + kSigBlockBytes;
constexpr ErrorCode kSigNoName = 0x80785000u; // a package name without "."

// The public key: modulus and exponent as big-endian numbers. The loader's own is a build
// setting (HANDSET_LOADER_KEY_MODULUS, HANDSET_LOADER_KEY_EXPONENT), kept in writable data so
// that a package build can put its key into a built loader.
constexpr u32 kSigModulusBytes = kSigBlockBytes + 1; // with its leading zero byte
constexpr u32 kSigExponentBytes = 3;
struct SigPublicKey {
    const u8* modulus;
    u32 modulus_bytes;
    const u8* exponent;
    u32 exponent_bytes;
};
extern u8 loaderKeyModulus[kSigModulusBytes];
extern u8 loaderKeyExponent[kSigExponentBytes];
SigPublicKey loaderKey();

// The signature file's name: the package name up to its first "." and ".sig", into out (room
// bytes, at least the name's length and 10); 0, or kSigNoName when the name has no "." (or the
// room is too small).
ErrorCode sigFileName(char* out, u32 room, const char* package);

// 0 when the signature block, opened with the key (verify-recover, PKCS#1 v1.5), gives exactly
// the digest; 1 otherwise (a wrong key or digest, a bad padding, a recovered value of another
// length).
s32 pkcs1CheckWith(const SigPublicKey& key, const u8 signature[kSigBlockBytes],
                   const u8 digest[kSigDigestBytes]);
