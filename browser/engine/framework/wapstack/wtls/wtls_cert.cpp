// The compact certificate decoder and its checks. Every length read is checked against the
// bytes that remain; the decoded record points into the certificate bytes.
#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"

#include <cstring>

#include "kits/crypto/crypto_kit.h"

namespace {

constexpr int32_t kBad = 42, kUnsupported = 43, kExpired = 45, kDecodeError = 50,
                  kDecryptError = 51, kInternal = 80;

uint16_t wtls_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t wtls_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int32_t decode_id(const uint8_t** cur, const uint8_t* end, WtlsIdentifier* id) {
    const uint8_t* p = *cur;
    *id = WtlsIdentifier{};
    if (end - p < 1) return kBad;
    id->type = *p++;
    switch (id->type) {
    case kWtlsIdNull:
        break;
    case kWtlsIdText:
        if (end - p < 3) return kBad;
        id->charset = wtls_be16(p);
        id->nameLen = p[2];
        p += 3;
        if (id->nameLen <= 3 || end - p < id->nameLen) return kBad;
        id->name = p;
        p += id->nameLen;
        break;
    case kWtlsIdBinary:
    case kWtlsIdKeyHash:
    case kWtlsIdX509:
        return kUnsupported;
    default:
        return kBad;
    }
    *cur = p;
    return kCertOk;
}

} // namespace

int32_t WtlsCertDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info) {
    const uint8_t* p = *cursor;
    const uint8_t* start = p;
    uint8_t certType = info->certType;
    *info = WtlsCertInfo{};
    info->certType = certType;
    info->start = start;
    if (end - p < 2) return kBad;
    info->version = p[0];
    info->sigAlg = p[1];
    p += 2;
    int32_t r = decode_id(&p, end, &info->issuer);
    if (r != kCertOk) return r;
    if (end - p < 8) return kBad;
    info->notBefore = wtls_be32(p);
    info->notAfter = wtls_be32(p + 4);
    p += 8;
    if ((r = decode_id(&p, end, &info->subject)) != kCertOk) return r;
    if (end - p < 2) return kBad;
    info->publicKeyType = p[0];
    uint8_t spec = p[1];
    p += 2;
    if (spec == 255) {
        // Explicit parameters are skipped, then refused.
        if (end - p >= 2 && end - p - 2 >= wtls_be16(p)) p += 2 + wtls_be16(p);
        return kBad;
    }
    if (spec != 0) return kBad;
    if (info->publicKeyType == 3 || info->publicKeyType == 4) return kUnsupported;
    if (info->publicKeyType != kWtlsRsa) return kBad;
    if (end - p < 2) return kBad;
    info->exponentLen = wtls_be16(p);
    p += 2;
    if (end - p < info->exponentLen) return kBad;
    info->exponent = p;
    p += info->exponentLen;
    if (end - p < 2) return kBad;
    info->modulusLen = wtls_be16(p);
    p += 2;
    if (end - p < info->modulusLen) return kBad;
    info->modulus = p;
    p += info->modulusLen;
    info->signedLen = int32_t(p - start);
    *cursor = p;
    return kCertOk;
}

int32_t WtlsCertDecodeSignature(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info) {
    const uint8_t* p = *cursor;
    switch (info->sigAlg) {
    case 0:
        info->signatureLen = 0;
        info->signature = nullptr;
        return kCertOk;
    case 1:
        return kUnsupported;
    case 2:
        if (end - p < 2 || end - p - 2 < wtls_be16(p)) return kBad;
        info->signatureLen = wtls_be16(p);
        info->signature = p + 2;
        *cursor = p + 2 + info->signatureLen;
        return kCertOk;
    default:
        return kBad;
    }
}

int32_t WtlsCertEntryDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertInfo* info) {
    const uint8_t* p = *cursor;
    if (end - p < 1) return kBad;
    uint8_t type = *p++;
    if (type >= 2 && type <= 4) return kUnsupported;
    if (type != 1) return kBad;
    info->certType = type;
    int32_t r = WtlsCertDecode(&p, end, info);
    if (r == kCertOk) r = WtlsCertDecodeSignature(&p, end, info);
    if (r == kCertOk) *cursor = p;
    return r;
}

int32_t WtlsCertListParse(const uint8_t* body, int32_t len, const uint8_t** cursor,
                          const uint8_t** end) {
    if (len < 2 || wtls_be16(body) != len - 2) return kDecodeError;
    *cursor = body + 2;
    *end = body + len;
    return kCertOk;
}

bool WtlsNameField(const WtlsIdentifier* id, int32_t i, const uint8_t** field, int32_t* len) {
    if (id->type != kWtlsIdText) return false;
    const uint8_t* p = id->name;
    const uint8_t* end = p + id->nameLen;
    for (int32_t k = 0;; k++) {
        const uint8_t* q = p;
        while (q < end && !(q + 1 < end && q[0] == ';' && q[1] == ' ')) q++;
        if (k == i) {
            *field = p;
            *len = int32_t(q - p);
            return true;
        }
        if (q >= end) return false;
        p = q + 2;
    }
}

int32_t WtlsCertCheckName(const WtlsCertInfo* info, const char* expected) {
    if (info->subject.type != kWtlsIdText) return kBad;
    if (!expected) return kCertOk;
    const uint8_t* cn;
    int32_t n;
    if (!WtlsNameField(&info->subject, 3, &cn, &n)) return kBad;
    if (size_t(n) != strlen(expected) || memcmp(cn, expected, size_t(n)) != 0) return kBad;
    return kCertOk;
}

int32_t WtlsCertIsCA(const WtlsCertInfo* info) {
    const uint8_t* f;
    int32_t n;
    for (int32_t i = 4; WtlsNameField(&info->subject, i, &f, &n); i++)
        if (n == 4 && memcmp(f, "T=ca", 4) == 0) return kCertOk;
    return kBad;
}

bool WtlsIdEqual(const WtlsIdentifier* a, const WtlsIdentifier* b) {
    return a->type == kWtlsIdText && b->type == kWtlsIdText && a->charset == b->charset &&
           a->nameLen == b->nameLen && memcmp(a->name, b->name, a->nameLen) == 0;
}

int32_t WtlsCertCheckIssuer(const WtlsCertInfo* info, const WtlsCertInfo* issuer, uint32_t now) {
    if (issuer && !WtlsIdEqual(&info->issuer, &issuer->subject)) return kBad;
    if (now < info->notBefore || now > info->notAfter) return kExpired;
    return kCertOk;
}

int32_t WtlsCertGetKey(const WtlsCertInfo* info, WtlsRsaKey* key) {
    *key = WtlsRsaKey{};
    if (info->publicKeyType != kWtlsRsa) return kUnsupported;
    if (info->modulusLen > 256 || info->exponentLen > 128) return kUnsupported;
    key->modulusLen = info->modulusLen;
    memcpy(key->modulus, info->modulus, size_t(info->modulusLen));
    key->exponentLen = info->exponentLen;
    memcpy(key->exponent, info->exponent, size_t(info->exponentLen));
    return kCertOk;
}

uint8_t WtlsCertKeySuite(const WtlsCertInfo* info) {
    if (info->publicKeyType == 4) return 14;
    if (info->publicKeyType != kWtlsRsa) return 0;
    int32_t len = info->modulusLen;
    const uint8_t* m = info->modulus;
    while (len > 0 && *m == 0) {
        m++;
        len--;
    }
    switch (len * 8) {
    case 1024:
        return 8;
    case 512:
        return 9;
    case 768:
        return 10;
    default:
        return 14;
    }
}

bool WtlsCertKeyHash(uint8_t out[20], const uint8_t* data, int32_t len) {
    CryptoPiece piece{data, len};
    return CryptoSha1(&piece, 1, out) == kCryptoOk;
}

int32_t WtlsCertVerify(const WtlsCertInfo* info, const WtlsRsaKey* key) {
    int32_t err = 0;
    CryptoRsaKey* k = CryptoRsaPublic(key->modulus, key->modulusLen, key->exponent,
                                      key->exponentLen, &err);
    if (!k) return kInternal;
    uint8_t want[20], got[20];
    CryptoPiece piece{info->start, info->signedLen};
    int32_t r = kDecryptError;
    if (CryptoSha1(&piece, 1, want) != kCryptoOk)
        r = kInternal;
    else if (info->sigAlg == 2 && info->signature &&
             CryptoRsaRecoverDigest(k, info->signature, info->signatureLen, got) == kCryptoOk &&
             memcmp(want, got, 20) == 0)
        r = kCertOk;
    CryptoRsaFree(k);
    return r;
}
