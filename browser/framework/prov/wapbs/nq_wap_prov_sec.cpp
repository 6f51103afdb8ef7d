// The provisioning document's HMAC-SHA1 and the checks of the four security methods.
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"

#include <cstring>

#include "browser/framework/prov/config/nq_config.h"
#include "kits/crypto/crypto_kit.h"

namespace {

// One SHA-1 over two pieces: false when the kit refuses or answers another size.
bool digest2(const uint8_t* a, int32_t aLen, const uint8_t* b, int32_t bLen,
             uint8_t out[NqWapProvSec::kHashSize]) {
    CryptoDigest* d = CryptoDigestNew(kCryptoSha1);
    if (!d) return false;
    CryptoDigestUpdate(d, a, aLen);
    if (bLen > 0) CryptoDigestUpdate(d, b, bLen);
    int32_t n = CryptoDigestFinal(d, out);
    CryptoDigestFree(d);
    return n == NqWapProvSec::kHashSize;
}

int32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equal_constant_time(const uint8_t* a, const uint8_t* b, int32_t n) {
    uint8_t diff = 0;
    for (int32_t i = 0; i < n; i++) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool NqWapProvSec::Hmac(const uint8_t* data, int32_t length, const uint8_t* key, int32_t keyLen,
                        uint8_t* out, int32_t required) {
    if (!out || required < 0 || required > kHashSize || length < 0 || keyLen < 0) return false;
    if ((length > 0 && !data) || (keyLen > 0 && !key)) return false;
    uint8_t k[kBlockSize] = {};
    if (keyLen > kBlockSize) {
        if (!digest2(key, keyLen, nullptr, 0, k)) return false;
    } else if (keyLen > 0) {
        memcpy(k, key, size_t(keyLen));
    }
    uint8_t pad[kBlockSize], inner[kHashSize], outer[kHashSize];
    for (int32_t i = 0; i < kBlockSize; i++) pad[i] = uint8_t(k[i] ^ 0x36);
    bool ok = digest2(pad, kBlockSize, data, length, inner);
    for (int32_t i = 0; i < kBlockSize; i++) pad[i] = uint8_t(k[i] ^ 0x5C);
    ok = ok && digest2(pad, kBlockSize, inner, kHashSize, outer);
    if (ok) memcpy(out, outer, size_t(required));
    CryptoClear(k, kBlockSize);
    CryptoClear(pad, kBlockSize);
    CryptoClear(inner, kHashSize);
    return ok;
}

bool NqWapProvSec::DecodeMac(const char* mac, uint8_t out[kHashSize]) {
    if (!mac || strlen(mac) != size_t(2 * kHashSize)) return false;
    for (int32_t i = 0; i < kHashSize; i++) {
        int32_t hi = hex_value(mac[2 * i]), lo = hex_value(mac[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

bool NqWapProvSec::CheckWith(const uint8_t* networkPin, int32_t networkPinLen, const char* pin,
                             const char* mac, char method, const uint8_t* document,
                             int32_t length) {
    if (!document || length <= 0) return false;
    uint8_t key[kKeyMax + kNetworkPinMax];
    int32_t keyLen = 0;
    uint8_t hmac[kHashSize];
    if (method == kUserPinMac) {
        // The PIN and its decimal MAC digits, both of the same length (5 to 20).
        size_t n = pin ? strlen(pin) : 0;
        if (n < 10 || n > size_t(kKeyMax) || n % 2) return false;
        int32_t half = int32_t(n / 2);
        if (!Hmac(document, length, reinterpret_cast<const uint8_t*>(pin), half, hmac, half))
            return false;
        bool same = true;
        for (int32_t i = 0; i < half; i++)
            if (pin[half + i] != char('0' + hmac[i] % 10)) same = false;
        CryptoClear(hmac, kHashSize);
        return same;
    }
    if (method != kNetwPin && method != kUserPin && method != kUserNetwPin) return false;
    uint8_t expected[kHashSize];
    if (!DecodeMac(mac, expected)) return false;
    if (method == kNetwPin || method == kUserNetwPin) {
        if (!networkPin || networkPinLen <= 0 || networkPinLen > kNetworkPinMax) return false;
        memcpy(key, networkPin, size_t(networkPinLen));
        keyLen = networkPinLen;
    }
    if (method == kUserPin || method == kUserNetwPin) {
        size_t n = pin ? strlen(pin) : 0;
        if (size_t(keyLen) + n > size_t(kKeyMax)) return false;
        if (n) memcpy(key + keyLen, pin, n);
        keyLen += int32_t(n);
    }
    bool ok = Hmac(document, length, key, keyLen, hmac, kHashSize) &&
              equal_constant_time(hmac, expected, kHashSize);
    CryptoClear(key, int32_t(sizeof key));
    CryptoClear(hmac, kHashSize);
    return ok;
}

bool NqWapProvSec::Check(const char* pin, const char* mac, char method, const uint8_t* document,
                         int32_t length) {
    uint8_t netPin[kNetworkPinMax + 1];
    int32_t netLen = int32_t(sizeof netPin);
    bool have = NqConfigGetBinaryBuf(kNetworkPinKey, netPin, &netLen);
    bool ok = CheckWith(have ? netPin : nullptr, have ? netLen : 0, pin, mac, method, document,
                        length);
    CryptoClear(netPin, int32_t(sizeof netPin));
    return ok;
}
