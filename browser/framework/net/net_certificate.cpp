// Display texts of certificates and the names of TLS 1.0 cipher suites.
#include "browser/framework/net/nq_certificate.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_x509.h"

namespace {

char* copy_text(const char* text) {
    size_t n = strlen(text ? text : "");
    auto* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), 3));
    if (copy) memcpy(copy, text ? text : "", n + 1);
    return copy;
}

// Two lower-case hexadecimal digits a byte of a handle's content (nil: "").
void hex_of(NqMID* bytes, char* out, int32_t size) {
    out[0] = 0;
    if (!bytes) return;
    int32_t n = NqMidGetSize(bytes);
    const auto* p = static_cast<const uint8_t*>(NqMidLock(bytes));
    static const char kHex[] = "0123456789abcdef";
    int32_t at = 0;
    for (int32_t i = 0; p && i < n && at + 2 < size; i++) {
        out[at++] = kHex[p[i] >> 4];
        out[at++] = kHex[p[i] & 15];
    }
    out[at] = 0;
    if (p) NqMidUnlock(bytes);
    NqMidUnref(bytes);
}

void gmt_text(int64_t seconds, char* out, int32_t size) {
    time_t t = time_t(seconds);
    struct tm tm;
    if (!gmtime_r(&t, &tm) || !strftime(out, size_t(size), "%b %d %H:%M:%S %Y GMT", &tm))
        out[0] = 0;
}

const char* const kSignatureNames[] = {"unknown-algorithm", "MD2-with-RSA", "MD5-with-RSA",
                                       "SHA-with-RSA", "SHA-with-DSA"};

// TLS 1.0's cipher suites 0x00-0x1B.
const char* const kCipherNames[NqSecInfo::kCipherCount] = {
    "TLS_NULL_WITH_NULL_NULL",
    "TLS_RSA_WITH_NULL_MD5",
    "TLS_RSA_WITH_NULL_SHA",
    "TLS_RSA_EXPORT_WITH_RC4_40_MD5",
    "TLS_RSA_WITH_RC4_128_MD5",
    "TLS_RSA_WITH_RC4_128_SHA",
    "TLS_RSA_EXPORT_WITH_RC2_CBC_40_MD5 ",
    "TLS_RSA_WITH_IDEA_CBC_SHA",
    "TLS_RSA_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_RSA_WITH_DES_CBC_SHA",
    "TLS_RSA_WITH_3DES_EDE_CBC_SHA",
    "TLS_DH_DSS_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_DH_DSS_WITH_DES_CBC_SHA",
    "TLS_DH_DSS_WITH_3DES_EDE_CBC_SHA",
    "TLS_DH_RSA_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_DH_RSA_WITH_DES_CBC_SHA",
    "TLS_DH_RSA_WITH_3DES_EDE_CBC_SHA",
    "TLS_DHE_DSS_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_DHE_DSS_WITH_DES_CBC_SHA",
    "TLS_DHE_DSS_WITH_3DES_EDE_CBC_SHA",
    "TLS_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_DHE_RSA_WITH_DES_CBC_SHA",
    "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA",
    "TLS_DH_anon_EXPORT_WITH_RC4_40_MD5",
    "TLS_DH_anon_WITH_RC4_128_MD5",
    "TLS_DH_anon_EXPORT_WITH_DES40_CBC_SHA",
    "TLS_DH_anon_WITH_DES_CBC_SHA",
    "TLS_DH_anon_WITH_3DES_EDE_CBC_SHA",
};

// The chain's certificates (nil-ended pointers in the handle): the one at index, or nil.
NqX509* chain_at(NqMID* chain, int32_t index) {
    if (!chain || index < 0) return nullptr;
    int32_t n = NqMidGetSize(chain) / int32_t(sizeof(NqX509*));
    NqX509* found = nullptr;
    auto* p = static_cast<NqX509* const*>(NqMidLock(chain));
    for (int32_t i = 0; p && i < n && p[i]; i++)
        if (i == index) found = p[i];
    if (p) NqMidUnlock(chain);
    return found;
}

} // namespace

NqCertificate::NqCertificate(int32_t type, NqMID* source, int32_t index)
    : fType(type), fSource(source), fIndex(index) {
    if (source) NqMidRef(source);
}

NqCertificate::~NqCertificate() {
    for (char*& t : fTexts)
        if (t) NqFree(t);
    if (fSource) NqMidUnref(fSource);
    if (fNext) fNext->Release();
}

void NqCertificate::setText(int32_t which, const char* text) {
    if (fTexts[which]) NqFree(fTexts[which]);
    fTexts[which] = copy_text(text);
}

const char* NqCertificate::text(int32_t which) const {
    if (which < 0 || which >= kTextCount || !fTexts[which]) return "";
    return fTexts[which];
}

void NqCertificate::fillFromX509(const NqX509* cert) {
    fVersion = uint8_t(cert->GetVersion());
    char buffer[1100];
    hex_of(cert->GetSerial(), buffer, 130);
    setText(kSerial, buffer);
    int32_t alg = cert->GetSignatureAlg();
    setText(kSignatureAlg, kSignatureNames[alg >= 0 && alg <= 4 ? alg : 0]);
    NqMID* issuer = cert->GetIssuer();
    setText(kIssuer, issuer ? static_cast<const char*>(NqMidGetPtr(issuer)) : "");
    if (issuer) NqMidUnref(issuer);
    int64_t t = 0;
    buffer[0] = 0;
    if (cert->GetNotBefore(&t)) gmt_text(t, buffer, sizeof buffer);
    setText(kValidFrom, buffer);
    buffer[0] = 0;
    if (cert->GetNotAfter(&t)) gmt_text(t, buffer, sizeof buffer);
    setText(kValidUntil, buffer);
    NqMID* subject = cert->GetSubject();
    setText(kSubject, subject ? static_cast<const char*>(NqMidGetPtr(subject)) : "");
    if (subject) NqMidUnref(subject);
    hex_of(cert->GetPublicKey(), buffer, sizeof buffer);
    setText(kPublicKey, buffer);
}

NqCertificate* NqCertificate::Create(int32_t type, NqMID* block) {
    switch (type) {
    case kX509:
        return FromChain(block, 0);
    case kWTLS:
        return FromWtls(block, 0);
    default:
        NqAssertFailed("Unknown type passed to NqCertificate::Create", __FILE__, __LINE__);
        return nullptr;
    }
}

NqCertificate* NqCertificate::FromChain(NqMID* chain, int32_t index) {
    NqX509* cert = chain_at(chain, index);
    if (!cert || !cert->parsed()) return nullptr;
    auto* c = new NqCertificate(kX509, chain, index);
    c->fillFromX509(cert);
    return c;
}

NqCertificate* NqCertificate::FromRoot(NqX509* root) {
    if (!root || !root->parsed()) return nullptr;
    auto* c = new NqCertificate(kX509, nullptr, 0);
    c->fillFromX509(root);
    return c;
}

NqCertificate* NqCertificate::FromTexts(uint8_t version, const char* const* texts,
                                        NqCertificate* next) {
    if (!texts) return nullptr;
    auto* c = new NqCertificate(kX509, nullptr, 0);
    c->fVersion = version;
    for (int32_t i = 0; i < kTextCount; i++)
        c->setText(i, texts[i] ? texts[i] : "");
    if (next) next->AddRef();
    c->fNext = next;
    return c;
}

NqCertificate* NqCertificate::FromWtls(NqMID* block, int32_t index) {
    if (!NQ_CHECK_MSG(index == 0, "index == 0") || !block) return nullptr;
    int32_t n = NqMidGetSize(block);
    auto* p = static_cast<const uint8_t*>(NqMidLock(block));
    WtlsCertificate decoded;
    const uint8_t* cursor = p;
    bool ok = p && WtlsCertDecode(&cursor, p + n, &decoded) == kWtlsNoError;
    NqCertificate* c = nullptr;
    if (ok) {
        c = new NqCertificate(kWTLS, block, index);
        c->fVersion = decoded.version;
        static const char* const kAlgs[] = {"CWtlsAnonymous", "CWtlsEcdsaSha", "CWtlsRsaSha"};
        c->setText(kSerial, "");
        c->setText(kSignatureAlg, decoded.signatureAlg < 3 ? kAlgs[decoded.signatureAlg] : "");
        c->setText(kIssuer, decoded.issuer);
        char date[64];
        FormatPhoneDate(decoded.validFrom, date, sizeof date);
        c->setText(kValidFrom, date);
        FormatPhoneDate(decoded.validUntil, date, sizeof date);
        c->setText(kValidUntil, date);
        c->setText(kSubject, decoded.subject);
        c->setText(kPublicKey, decoded.publicKey);
    }
    if (p) NqMidUnlock(block);
    return c;
}

NqCertificate* NqCertificate::next() const {
    if (fNext) {
        fNext->AddRef();
        return fNext;
    }
    if (!fSource) return nullptr;
    return fType == kWTLS ? FromWtls(fSource, fIndex + 1) : FromChain(fSource, fIndex + 1);
}

void NqCertificate::FormatPhoneDate(int64_t seconds, char* out, int32_t size) {
    char format[64] = "%m/%d/%y";
    int32_t length = sizeof format;
    if (!NqConfigGetStringBuf("phone:date.format", format, &length) || length > 63)
        strcpy(format, "%m/%d/%y");
    // A buffer of twice the format's length and one, at least 6.
    int32_t room = int32_t(strlen(format)) * 2 + 1;
    if (room < 6) room = 6;
    if (room > size) room = size;
    time_t t = time_t(seconds);
    struct tm tm;
    if (!gmtime_r(&t, &tm) || !strftime(out, size_t(room), format, &tm)) out[0] = 0;
}

NqSecInfo::NqSecInfo(const char* text) : fKind(kText), fText(copy_text(text)) {}

NqSecInfo::NqSecInfo(int32_t cipher) : fKind(kCipherSuite) {
    bool known = NQ_CHECK_MSG(cipher >= 0 && cipher < kCipherCount, "i < 0x1C");
    fText = copy_text(known ? kCipherNames[cipher] : "");
}

NqSecInfo::~NqSecInfo() {
    if (fText) NqFree(fText);
}
