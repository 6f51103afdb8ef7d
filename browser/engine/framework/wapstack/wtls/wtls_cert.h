// Compact certificates of the secure layer: the decoder, the name, issuer, CA and validity
// checks, the RSA key, and the trusted list (built-in entries and those of the store).
#pragma once

#include <cstdint>

constexpr int32_t kCertOk = 0x7FFF;
constexpr uint8_t kWtlsIdNull = 0, kWtlsIdText = 1, kWtlsIdBinary = 2, kWtlsIdKeyHash = 254,
                  kWtlsIdX509 = 255;
constexpr uint8_t kWtlsRsa = 2;

struct WtlsIdentifier {
    uint8_t type;
    uint16_t charset;
    uint8_t nameLen;
    const uint8_t* name;
};

struct WtlsCertInfo {
    int32_t signedLen; // certificate_version to the end of the public key
    const uint8_t* start;
    uint8_t certType;
    uint8_t version;
    uint8_t sigAlg; // 0 anonymous, 1 ecdsa_sha, 2 rsa_sha
    WtlsIdentifier issuer;
    uint32_t notBefore, notAfter;
    WtlsIdentifier subject;
    uint8_t publicKeyType;
    int32_t modulusLen;
    const uint8_t* modulus;
    int32_t exponentLen;
    const uint8_t* exponent;
    int32_t signatureLen;
    const uint8_t* signature;
};

struct WtlsRsaKey {
    uint8_t type; // 0: RSA public key
    int32_t modulusLen;
    uint8_t modulus[256];
    int32_t exponentLen;
    uint8_t exponent[128];
};

struct WtlsTrustedCert {
    uint8_t suite;
    const uint8_t* data;
    int32_t length;
    uint8_t keyHash[20];
};

int32_t WtlsCertDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info);
int32_t WtlsCertDecodeSignature(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info);
int32_t WtlsCertEntryDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info);
// The certificate list of a Certificate message body: cursor and end of the entries, or 50.
int32_t WtlsCertListParse(const uint8_t* body, int32_t len, const uint8_t** cursor,
                          const uint8_t** end);
int32_t WtlsCertCheckName(const WtlsCertInfo* info, const char* expected);
int32_t WtlsCertIsCA(const WtlsCertInfo* info);
bool WtlsIdEqual(const WtlsIdentifier* a, const WtlsIdentifier* b);
int32_t WtlsCertCheckIssuer(const WtlsCertInfo* info, const WtlsCertInfo* issuer, uint32_t now);
int32_t WtlsCertGetKey(const WtlsCertInfo* info, WtlsRsaKey* key);
uint8_t WtlsCertKeySuite(const WtlsCertInfo* info);
bool WtlsCertKeyHash(uint8_t out[20], const uint8_t* data, int32_t len);
// The signature of info checked with key: kCertOk, 51 on a mismatch, 80 when set-up fails.
int32_t WtlsCertVerify(const WtlsCertInfo* info, const WtlsRsaKey* key);
// Field i (0 OU, 1 O, 2 C, 3 CN, then the KEY=value fields) of a text name; false past the end.
bool WtlsNameField(const WtlsIdentifier* id, int32_t i, const uint8_t** p, int32_t* len);

void WtlsTrustedAddRef();
void WtlsTrustedRelease();
int32_t WtlsTrustedCount();
const WtlsTrustedCert* WtlsTrustedGet(int32_t index);
// Whether the settings leave trusted certificate n enabled.
bool WtlsTrustedEnabled(int32_t index);
int32_t WtlsTrustedFindIssuer(const WtlsIdentifier* issuer, WtlsCertInfo* out);
