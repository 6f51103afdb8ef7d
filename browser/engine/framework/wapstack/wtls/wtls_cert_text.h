// A certificate of the secure layer as the user reads it: the names, the validity and the key
// as texts, for the network layer's certificate records and the glue's certificate lists.
#pragma once

#include <cstdint>

// The decoder's answer for a whole certificate (the same value as kCertOk).
constexpr int32_t kWtlsNoError = 0x7FFF;

struct WtlsCertificate {
    uint8_t version;
    uint8_t signatureAlg; // 0 anonymous, 1 ECDSA with SHA, 2 RSA with SHA
    const char* issuer;
    const char* subject;
    int64_t validFrom, validUntil; // seconds since 1970
    const char* publicKey;         // "RSA BITS bits:" and the modulus in hex
    char text[3072];               // where the three texts are kept
};

// kWtlsNoError when the bytes from *cursor to end begin with one whole certificate, signature
// included (the cursor then after it), or the decoder's alert description. The texts last as
// long as the record. Names that are text in a character set other than UTF-8 show each byte
// outside printable ASCII as "%" and two hex digits; other identifiers show as hex.
int32_t WtlsCertDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertificate* out);
