// The certificate wrapper over OpenSSL's X509 and the text decoders.
#include "browser/framework/security/nq_x509.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Allocation that answers nil instead of throwing.
constexpr int32_t kQuietSeverity = 3;

NqMID* mid_of(const void* bytes, int32_t length) {
    if (length < 0) return nullptr;
    NqMID* m = NqMidAlloc(length, kQuietSeverity);
    if (!m) return nullptr;
    if (length) {
        void* p = NqMidLock(m);
        if (!p) {
            NqMidUnref(m);
            return nullptr;
        }
        memcpy(p, bytes, size_t(length));
        NqMidUnlock(m);
    }
    return m;
}

// The index of the wrapper pointer among an X509's application data.
int wrapper_index() {
    static int index = X509_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

bool digits(const char* p, int32_t n, int32_t* value) {
    int32_t v = 0;
    for (int32_t i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int32_t m, int32_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool time_of(const ASN1_TIME* t, int64_t* seconds) {
    if (!t) return false;
    const char* text = reinterpret_cast<const char*>(ASN1_STRING_get0_data(t));
    int32_t length = ASN1_STRING_length(t);
    return NqX509ParseTime(text, length, ASN1_STRING_type(t) == V_ASN1_GENERALIZEDTIME, seconds);
}

// Base64 to bytes through OpenSSL's decoder, fed in pieces of 64 characters, each with its line
// break, whatever the lines of the input were (CR and LF are skipped).
bool base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

NqMID* decode_base64(const char* text, int32_t length) {
    // The decoder takes a '-' for the end of the text: every character is checked first.
    for (int32_t i = 0; i < length; i++)
        if (!base64_char(text[i]) && text[i] != '\r' && text[i] != '\n') return nullptr;
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    if (!ctx) return nullptr;
    NqMID* out = nullptr;
    // Every 4 characters give at most 3 bytes; the decoder may hold back one group.
    int32_t room = length / 4 * 3 + 3;
    auto* bytes = static_cast<uint8_t*>(NqMallocEx(room + 80, kQuietSeverity));
    bool ok = bytes != nullptr;
    int32_t produced = 0;
    EVP_DecodeInit(ctx);
    char piece[65];
    int32_t fill = 0;
    for (int32_t i = 0; ok && i <= length; i++) {
        bool end = i == length;
        if (!end) {
            char c = text[i];
            if (c == '\r' || c == '\n') continue;
            piece[fill++] = c;
        }
        if (fill == 64 || (end && fill)) {
            piece[fill++] = '\n';
            int n = 0;
            if (EVP_DecodeUpdate(ctx, bytes + produced, &n, reinterpret_cast<uint8_t*>(piece),
                                 fill) < 0)
                ok = false;
            produced += n;
            fill = 0;
        }
    }
    if (ok) {
        int n = 0;
        if (EVP_DecodeFinal(ctx, bytes + produced, &n) < 0) ok = false;
        produced += n;
    }
    if (ok && produced > 0) out = mid_of(bytes, produced);
    if (bytes) NqFree(bytes);
    EVP_ENCODE_CTX_free(ctx);
    return out;
}

const char kBegin[] = "-----BEGIN CERTIFICATE-----";
const char kEnd[] = "-----END CERTIFICATE-----";

const char* find(const char* text, int32_t length, const char* what) {
    int32_t n = int32_t(strlen(what));
    for (int32_t i = 0; i + n <= length; i++)
        if (memcmp(text + i, what, size_t(n)) == 0) return text + i;
    return nullptr;
}

} // namespace

bool NqX509ParseTime(const char* text, int32_t length, bool generalized, int64_t* seconds) {
    int32_t yearDigits = generalized ? 4 : 2;
    if (!text || length < yearDigits + 10 + 1 || text[yearDigits + 10] != 'Z' ||
        length != yearDigits + 11)
        return false;
    int32_t year, month, day, hour, minute, second;
    if (!digits(text, yearDigits, &year) || !digits(text + yearDigits, 2, &month) ||
        !digits(text + yearDigits + 2, 2, &day) || !digits(text + yearDigits + 4, 2, &hour) ||
        !digits(text + yearDigits + 6, 2, &minute) || !digits(text + yearDigits + 8, 2, &second))
        return false;
    if (!generalized) year += year >= 70 ? 1900 : 2000;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    *seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

NqMID* NqX509Decode(const void* data, int32_t length, int32_t form) {
    if (!data || length <= 0) return nullptr;
    const char* text = static_cast<const char*>(data);
    switch (form) {
    case kNqX509PEM: {
        // The BEGIN line first (blanks before it allowed), then Base64 up to the END line.
        int32_t at = 0;
        while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' ||
                               text[at] == '\n'))
            at++;
        int32_t n = int32_t(strlen(kBegin));
        if (length - at < n || memcmp(text + at, kBegin, size_t(n)) != 0) return nullptr;
        const char* body = text + at + n;
        const char* end = find(body, length - int32_t(body - text), kEnd);
        if (!end) return nullptr;
        return decode_base64(body, int32_t(end - body));
    }
    case kNqX509Base64:
        return decode_base64(text, length);
    case kNqX509DER:
        return mid_of(data, length);
    default:
        return nullptr;
    }
}

NqMID* NqX509DecodeMID(NqMID* data, int32_t form) {
    if (!data) return nullptr;
    int32_t n = NqMidGetSize(data);
    void* p = NqMidLock(data);
    NqMID* out = p ? NqX509Decode(p, n, form) : nullptr;
    if (p) NqMidUnlock(data);
    return out;
}

NqX509::NqX509(NqMID* der, int32_t release, uint32_t usage) : fUsage(usage) {
    if (der) {
        int32_t n = NqMidGetSize(der);
        void* p = NqMidLock(der);
        if (p && n > 0) {
            const auto* cursor = static_cast<const unsigned char*>(p);
            X509* x = d2i_X509(nullptr, &cursor, n);
            // Bytes after the certificate are refused too.
            if (x && cursor != static_cast<const unsigned char*>(p) + n) {
                X509_free(x);
                x = nullptr;
            }
            fX509 = x;
        }
        if (p) NqMidUnlock(der);
        if (release == kReleaseHandle) NqMidUnref(der);
    }
    if (fX509) X509_set_ex_data(fX509, wrapper_index(), this);
}

NqX509::~NqX509() {
    if (fX509) {
        X509_set_ex_data(fX509, wrapper_index(), nullptr);
        X509_free(fX509);
    }
}

NqX509* NqX509::FromX509(const X509* x509) {
    return x509 ? static_cast<NqX509*>(X509_get_ex_data(x509, wrapper_index())) : nullptr;
}

int32_t NqX509::GetVersion() const {
    return fX509 ? int32_t(X509_get_version(fX509)) + 1 : 0;
}

NqMID* NqX509::GetSerial() const {
    if (!fX509) return nullptr;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(fX509);
    return mid_of(ASN1_STRING_get0_data(serial), ASN1_STRING_length(serial));
}

int32_t NqX509::GetSignatureAlg() const {
    if (!fX509) return 0;
    switch (X509_get_signature_nid(fX509)) {
    case NID_md2WithRSAEncryption:
        return 1;
    case NID_md5WithRSAEncryption:
        return 2;
    case NID_sha1WithRSAEncryption:
        return 3;
    case NID_dsaWithSHA1:
        return 4;
    default:
        return 0;
    }
}

namespace {
NqMID* name_line(const X509_NAME* name) {
    if (!name) return nullptr;
    char* line = X509_NAME_oneline(name, nullptr, 0);
    if (!line) return nullptr;
    NqMID* m = mid_of(line, int32_t(strlen(line)) + 1);
    OPENSSL_free(line);
    return m;
}
} // namespace

NqMID* NqX509::GetIssuer() const {
    return fX509 ? name_line(X509_get_issuer_name(fX509)) : nullptr;
}

NqMID* NqX509::GetSubject() const {
    return fX509 ? name_line(X509_get_subject_name(fX509)) : nullptr;
}

bool NqX509::GetNotBefore(int64_t* seconds) const {
    return fX509 && time_of(X509_get0_notBefore(fX509), seconds);
}

bool NqX509::GetNotAfter(int64_t* seconds) const {
    return fX509 && time_of(X509_get0_notAfter(fX509), seconds);
}

bool NqX509::GetId(uint8_t id[kIdSize]) const {
    if (!fX509) return false;
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(fX509);
    if (!bits) return false;
    SHA1(ASN1_STRING_get0_data(bits), size_t(ASN1_STRING_length(bits)), id);
    return true;
}

NqMID* NqX509::GetId() const {
    uint8_t id[kIdSize];
    return GetId(id) ? mid_of(id, kIdSize) : nullptr;
}

NqMID* NqX509::GetPublicKey() const {
    if (!fX509) return nullptr;
    unsigned char* der = nullptr;
    int n = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(fX509), &der);
    if (n <= 0) return nullptr;
    NqMID* m = mid_of(der, n);
    OPENSSL_free(der);
    return m;
}

NqMID* NqX509::GetExtension(const char* oid, bool* critical) const {
    if (critical) *critical = false;
    if (!fX509 || !oid) return nullptr;
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    if (!object) return nullptr;
    int at = X509_get_ext_by_OBJ(fX509, object, -1);
    ASN1_OBJECT_free(object);
    if (at < 0) return nullptr;
    X509_EXTENSION* ext = X509_get_ext(fX509, at);
    if (critical) *critical = X509_EXTENSION_get_critical(ext) != 0;
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(ext);
    return mid_of(ASN1_STRING_get0_data(value), ASN1_STRING_length(value));
}

bool NqX509::GetKey(char key[kKeySize + 1]) const {
    uint8_t id[kIdSize];
    if (!GetId(id)) return false;
    static const char kHex[] = "0123456789ABCDEF";
    memcpy(key, "net:cert.id", 11);
    for (int32_t i = 0; i < kIdSize; i++) {
        key[11 + 2 * i] = kHex[id[i] >> 4];
        key[12 + 2 * i] = kHex[id[i] & 15];
    }
    key[kKeySize] = 0;
    return true;
}
