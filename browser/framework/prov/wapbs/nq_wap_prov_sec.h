// Whether a client provisioning document comes from the operator: the push's Content-Type
// names the method ("sec") and the code ("mac"); the handset recomputes an HMAC-SHA1 over the
// whole WBXML document under a key made of the network PIN it holds and/or a PIN the user types.
#pragma once

#include <cstdint>

class NqWapProvSec {
  public:
    enum Method : char {
        kNetwPin = '0',     // key: the network PIN
        kUserPin = '1',     // key: the typed PIN
        kUserNetwPin = '2', // key: the network PIN, then the typed PIN
        kUserPinMac = '3',  // the typed text is the PIN followed by decimal MAC digits
    };
    static constexpr int32_t kHashSize = 20, kBlockSize = 64;
    static constexpr int32_t kNetworkPinMax = 10, kKeyMax = 40;
    static constexpr const char* kNetworkPinKey = "phone:prov.network.pin";

    // HMAC-SHA1 of the bytes under the key over the crypto kit's SHA-1: the first `required`
    // bytes (at most 20) of the result in out. False when a digest step fails.
    static bool Hmac(const uint8_t* data, int32_t length, const uint8_t* key, int32_t keyLen,
                     uint8_t* out, int32_t required);
    // True when the document is authentic for the method; pin is the typed text (nil for
    // none), mac the Content-Type's "mac" (exactly 40 hex digits for methods 0 to 2). The
    // network PIN is read from the configuration.
    static bool Check(const char* pin, const char* mac, char method, const uint8_t* document,
                      int32_t length);
    // The same with the network PIN given (nil: none stored).
    static bool CheckWith(const uint8_t* networkPin, int32_t networkPinLen, const char* pin,
                          const char* mac, char method, const uint8_t* document, int32_t length);
    // "mac" as 20 bytes: false unless the text is exactly 40 hex digits (either case).
    static bool DecodeMac(const char* mac, uint8_t out[kHashSize]);
};
