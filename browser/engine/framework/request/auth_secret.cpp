// The protected form of stored passwords: "#1:" and the hex of an 8-byte random nonce, the
// password XORed with an HMAC-SHA-1 keystream (key, nonce, block counter) and an 8-byte check
// (HMAC of the nonce and the sealed bytes). The key is the device's credential key "auth:key":
// 20 random bytes written the first time a password is protected, so no secret lives in code.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/request/auth_store.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "kits/crypto/crypto_kit.h"

namespace {

constexpr char kKey[] = "auth:key";
constexpr char kPrefix[] = "#1:";
constexpr int32_t kKeyLen = 20, kNonceLen = 8, kCheckLen = 8;
constexpr int32_t kPasswordMax = 4096;

// The device's key into key: false when there is none and none could be made (or, with make
// unset, when none is stored).
bool device_key(uint8_t key[kKeyLen], bool make) {
    int32_t length = kKeyLen;
    if (NqConfigGetType(kKey) == kNqConfigData && NqConfigGetBinaryBuf(kKey, key, &length) &&
        length == kKeyLen)
        return true;
    if (!make) return false;
    if (!CryptoRandom(key, kKeyLen)) return false;
    if (!NqConfigSetBinary(kKey, key, kKeyLen)) {
        CryptoClear(key, kKeyLen);
        return false;
    }
    return true;
}

void keystream(const uint8_t key[kKeyLen], const uint8_t nonce[kNonceLen], uint8_t* bytes,
               int32_t length) {
    uint8_t block[kCryptoSha1Len];
    for (int32_t at = 0, counter = 0; at < length; at += kCryptoSha1Len, counter++) {
        uint8_t count[4] = {uint8_t(counter >> 24), uint8_t(counter >> 16), uint8_t(counter >> 8),
                            uint8_t(counter)};
        CryptoPiece pieces[] = {{nonce, kNonceLen}, {count, 4}};
        CryptoHmacSha1(key, kKeyLen, pieces, 2, block);
        for (int32_t i = 0; i < kCryptoSha1Len && at + i < length; i++) bytes[at + i] ^= block[i];
    }
    CryptoClear(block, sizeof block);
}

void check_of(const uint8_t key[kKeyLen], const uint8_t* sealed, int32_t length,
              uint8_t out[kCheckLen]) {
    static const uint8_t kLabel[] = {'c', 'h', 'e', 'c', 'k'};
    uint8_t mac[kCryptoSha1Len];
    CryptoPiece pieces[] = {{kLabel, 5}, {sealed, length}};
    CryptoHmacSha1(key, kKeyLen, pieces, 2, mac);
    memcpy(out, mac, kCheckLen);
}

// Compares without an early exit, so the time taken says nothing of where bytes differ.
bool same_bytes(const uint8_t* a, const uint8_t* b, int32_t n) {
    uint8_t diff = 0;
    for (int32_t i = 0; i < n; i++) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char* copy_of(const char* text) {
    size_t n = strlen(text);
    char* out = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (out) memcpy(out, text, n + 1);
    return out;
}

// The password of a protected value, or null when the value is not one of ours (or its check
// fails): the caller then takes it as plain.
char* open_sealed(const char* stored) {
    size_t prefix = strlen(kPrefix);
    if (strncmp(stored, kPrefix, prefix) != 0) return nullptr;
    const char* hex = stored + prefix;
    size_t digits = strlen(hex);
    if (digits % 2 || digits / 2 < size_t(kNonceLen + kCheckLen) ||
        digits / 2 > size_t(kNonceLen + kPasswordMax + kCheckLen))
        return nullptr;
    int32_t n = int32_t(digits / 2);
    uint8_t* bytes = static_cast<uint8_t*>(NqMalloc(n + 1));
    if (!bytes) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            NqFree(bytes);
            return nullptr;
        }
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t key[kKeyLen];
    uint8_t check[kCheckLen];
    char* plain = nullptr;
    if (device_key(key, false)) {
        int32_t sealedLen = n - kCheckLen;
        check_of(key, bytes, sealedLen, check);
        if (same_bytes(check, bytes + sealedLen, kCheckLen)) {
            int32_t length = sealedLen - kNonceLen;
            keystream(key, bytes, bytes + kNonceLen, length);
            bool hasNul = memchr(bytes + kNonceLen, 0, size_t(length)) != nullptr;
            if (!hasNul) {
                plain = static_cast<char*>(NqMalloc(length + 1));
                if (plain) {
                    memcpy(plain, bytes + kNonceLen, size_t(length));
                    plain[length] = 0;
                }
            }
        }
        CryptoClear(key, kKeyLen);
    }
    CryptoClear(bytes, n);
    NqFree(bytes);
    return plain;
}

} // namespace

char* AuthProtect(const char* password) {
    int32_t length = int32_t(strlen(password));
    if (length > kPasswordMax) return nullptr;
    uint8_t key[kKeyLen];
    if (!device_key(key, true)) return nullptr;
    int32_t n = kNonceLen + length + kCheckLen;
    uint8_t* bytes = static_cast<uint8_t*>(NqMalloc(n));
    char* out = bytes ? static_cast<char*>(NqMalloc(int32_t(strlen(kPrefix)) + 2 * n + 1)) : nullptr;
    if (out && CryptoRandom(bytes, kNonceLen)) {
        memcpy(bytes + kNonceLen, password, size_t(length));
        keystream(key, bytes, bytes + kNonceLen, length);
        check_of(key, bytes, kNonceLen + length, bytes + kNonceLen + length);
        char* p = out + strlen(kPrefix);
        memcpy(out, kPrefix, strlen(kPrefix));
        for (int32_t i = 0; i < n; i++) p += snprintf(p, 3, "%02x", bytes[i]);
        *p = 0;
    } else if (out) {
        NqFree(out);
        out = nullptr;
    }
    CryptoClear(key, kKeyLen);
    if (bytes) {
        CryptoClear(bytes, n);
        NqFree(bytes);
    }
    return out;
}

char* AuthReveal(const char* stored) {
    if (!stored) return nullptr;
    char* plain = open_sealed(stored);
    return plain ? plain : copy_of(stored);
}
