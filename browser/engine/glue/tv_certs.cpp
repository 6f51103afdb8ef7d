// The certificate viewer's blocks and entries over the TLS root store and WTLS certificates
// (see tv_glue.h).
#include <initializer_list>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"

namespace {

NqMID* text_mid(const char* text) {
    return text ? GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1) : nullptr;
}

// The bytes of a handle as hex text (upper or lower case), with its NUL.
NqMID* hex_of(const uint8_t* p, int32_t n, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    NqMID* mid = GlueMemAlloc(2 * n + 1, 0);
    auto* out = static_cast<char*>(GlueMemLock(mid));
    for (int32_t i = 0; i < n; i++) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    out[2 * n] = 0;
    GlueMemUnlock(mid);
    return mid;
}

NqMID* hex_of_mid(NqMID* bytes) {
    if (!bytes) return nullptr;
    int32_t n = NqMidGetSize(bytes);
    NqMID* hex = hex_of(static_cast<const uint8_t*>(NqMidLock(bytes)), n, true);
    NqMidUnlock(bytes);
    NqMidUnref(bytes);
    return hex;
}

// The suite's handles of the certificate's texts as the engine's (with their NUL).
NqMID* engine_text(NqMID* text) {
    if (!text) return nullptr;
    int32_t n = NqMidGetSize(text);
    const char* p = static_cast<const char*>(NqMidLock(text));
    int32_t len = 0;
    while (len < n && p[len])
        len++;
    NqMID* out = GlueMemNewFromBytes(nullptr, len + 1);
    auto* q = static_cast<char*>(GlueMemLock(out));
    nq_memcpy(q, p, size_t(len));
    q[len] = 0;
    GlueMemUnlock(out);
    NqMidUnlock(text);
    NqMidUnref(text);
    return out;
}

const char* tls_signature_name(int32_t alg) {
    switch (alg) {
    case 1:
        return "md2WithRSAEncryption";
    case 2:
        return "md5WithRSAEncryption";
    case 3:
        return "sha1WithRSAEncryption";
    case 4:
        return "dsaWithSHA1";
    default:
        return "unknown";
    }
}

NqMID* date_text(bool ok, int64_t seconds) {
    if (!ok || seconds < 0 || seconds > 0xFFFFFFFFll) return text_mid("");
    return TVFormatDate(uint32_t(seconds));
}

TVCertListEntry* entry_of(NqX509* cert) {
    auto* e = static_cast<TVCertListEntry*>(NqMallocEx(int32_t(sizeof(TVCertListEntry)), 3));
    if (!e) return nullptr;
    *e = TVCertListEntry{};
    int64_t t = 0;
    e->version = uint8_t(cert->GetVersion());
    e->serial = hex_of_mid(cert->GetSerial());
    e->signatureAlg = text_mid(tls_signature_name(cert->GetSignatureAlg()));
    e->issuer = engine_text(cert->GetIssuer());
    bool ok = cert->GetNotBefore(&t);
    e->notBefore = date_text(ok, t);
    ok = cert->GetNotAfter(&t);
    e->notAfter = date_text(ok, t);
    e->subject = engine_text(cert->GetSubject());
    e->publicKey = hex_of_mid(cert->GetPublicKey());
    return e;
}

void release(NqMID* mid) {
    if (mid) GlueMemRelease(mid);
}

NqMID* with_reference(NqMID* mid) {
    if (mid) GlueMemRetain(mid);
    return mid;
}

void free_list(TVCertListEntry* e) {
    while (e) {
        TVCertListEntry* next = e->next;
        for (NqMID* m : {e->serial, e->signatureAlg, e->issuer, e->notBefore, e->notAfter,
                         e->subject, e->publicKey})
            release(m);
        NqFree(e);
        e = next;
    }
}

TVCertBlock* new_block(int32_t kind) {
    auto* b = static_cast<TVCertBlock*>(NqMallocEx(int32_t(sizeof(TVCertBlock)), 3));
    if (b) *b = TVCertBlock{kind, 0, nullptr, nullptr};
    return b;
}

const char* wtls_signature_name(uint8_t alg) {
    switch (alg) {
    case 0:
        return "CWtlsAnonymous";
    case 1:
        return "CWtlsEcdsaSha";
    case 2:
        return "CWtlsRsaSha";
    default:
        return nullptr;
    }
}

TVCertEntry* wtls_entry(NqMID* bytes) {
    int32_t n = NqMidGetSize(bytes);
    const auto* p = static_cast<const uint8_t*>(NqMidLock(bytes));
    const uint8_t* cursor = p;
    WtlsCertificate c{};
    TVCertEntry* e = nullptr;
    if (n > 0 && WtlsCertDecode(&cursor, p + n, &c) == kWtlsNoError) {
        e = static_cast<TVCertEntry*>(NqMallocEx(int32_t(sizeof(TVCertEntry)), 3));
        if (e) {
            *e = TVCertEntry{};
            e->signatureAlg = text_mid(wtls_signature_name(c.signatureAlg));
            e->issuer = text_mid(c.issuer ? c.issuer : "");
            e->subject = text_mid(c.subject ? c.subject : "");
            e->notBefore = date_text(true, c.validFrom);
            e->notAfter = date_text(true, c.validUntil);
            e->publicKey = text_mid(c.publicKey ? c.publicKey : "");
            e->wtls = 1;
            e->version = c.version;
        }
    }
    NqMidUnlock(bytes);
    return e;
}

} // namespace

TVCertBlock* TVGetTlsRootCerts() {
    TVCertBlock* b = new_block(2);
    if (!b) return nullptr;
    NqX509Store* store = AcquireGlobalRootStore();
    TVCertListEntry** tail = &b->first;
    for (int32_t i = 0; store && i < store->count(); i++) {
        NqX509* cert = store->at(i);
        TVCertListEntry* e = cert && cert->parsed() ? entry_of(cert) : nullptr;
        if (!e) continue;
        *tail = e;
        tail = &e->next;
        b->count++;
    }
    NqSecurityReleaseRootStore();
    return b;
}

TVCertBlock* TVGetWtlsTrustedCerts() {
    return new_block(1); // no trusted WTLS certificates are kept in this system
}

TVCertBlock* TVCertBlockForWtls(const void* bytes, int32_t length) {
    if (!bytes || length <= 0) return nullptr;
    TVCertBlock* b = new_block(1);
    if (!b) return nullptr;
    b->count = 1;
    b->wtls = GlueMemNewFromBytes(bytes, length);
    return b;
}

namespace {
TVCertBlock* (*gSecurityQuery)();
}

void TVSetSecurityQuery(TVCertBlock* (*query)()) {
    gSecurityQuery = query;
}

TVCertBlock* TVGetSecurityInfo() {
    return gSecurityQuery ? gSecurityQuery() : nullptr;
}

int32_t TVGetCertCount(const TVCertBlock* block) {
    return block ? block->count : 0;
}

TVCertEntry* TVGetCertificateEntry(const TVCertBlock* block, int32_t n) {
    if (!block || n < 0 || n >= block->count) return nullptr;
    if (block->kind == 1) return block->wtls ? wtls_entry(block->wtls) : nullptr;
    if (block->kind != 2) return nullptr;
    const TVCertListEntry* l = block->first;
    for (int32_t i = 0; l && i < n; i++)
        l = l->next;
    if (!NQ_CHECK_MSG(l, "n < info->length")) return nullptr;
    auto* e = static_cast<TVCertEntry*>(NqMallocEx(int32_t(sizeof(TVCertEntry)), 3));
    if (!e) return nullptr;
    *e = TVCertEntry{with_reference(l->serial),    with_reference(l->signatureAlg),
                     with_reference(l->issuer),    with_reference(l->notBefore),
                     with_reference(l->notAfter),  with_reference(l->subject),
                     with_reference(l->publicKey), 0,
                     l->version};
    return e;
}

void TVFreeCertificateEntry(TVCertEntry* e) {
    if (!e) return;
    for (NqMID* m : {e->serial, e->signatureAlg, e->issuer, e->notBefore, e->notAfter, e->subject,
                     e->publicKey})
        release(m);
    NqFree(e);
}

void TVFreeCertList(TVCertBlock* block) {
    if (!block) return;
    free_list(block->first);
    release(block->wtls);
    NqFree(block);
}

void TVFreeSecurityInfo(TVCertBlock* block) {
    TVFreeCertList(block);
}
