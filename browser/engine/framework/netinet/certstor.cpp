// The certificate store: chains as lists of text records, shared by equality of every field.
#include "browser/engine/framework/netinet/certstor.h"

#include <cstdio>
#include <cstring>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

NqMID** gChains; // heap array of chain handles
int32_t gCount;

CertInfo* info_of(NqMID* record) {
    return static_cast<CertInfo*>(NqMidGetPtr(record));
}

NqMID* text_field(CertInfo* info, int32_t field) {
    NqMID* const fields[kCertInfoTexts] = {info->serial,    info->algorithm, info->issuer,
                                           info->validFrom, info->validTo,   info->subject,
                                           info->publicKey};
    return fields[field];
}

NqMID* text(const char* s) {
    return s ? NqMidFromCString(s, 4) : nullptr;
}

// "YYMMDDHHMMSS" of the time as month/day/year hour:minute:second.
NqMID* time_text(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return nullptr;
    char out[64]; // room for any int the fields could hold
    snprintf(out, sizeof out, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
             tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text(out);
}

NqMID* hex_text(const unsigned char* bytes, int32_t n) {
    static const char kHex[] = "0123456789ABCDEF";
    NqMID* m = NqMidNew(n * 2 + 1);
    char* p = static_cast<char*>(NqMidGetPtr(m));
    for (int32_t i = 0; i < n; i++) {
        p[2 * i] = kHex[bytes[i] >> 4];
        p[2 * i + 1] = kHex[bytes[i] & 15];
    }
    p[2 * n] = 0;
    return m;
}

NqMID* record_of(X509* x) {
    NqMID* record = NqMidNew(int32_t(sizeof(CertInfo)));
    CertInfo* info = info_of(record);
    memset(info, 0, sizeof *info);
    long version = X509_get_version(x);
    info->version = version >= 0 && version <= 254 ? uint8_t(version + 1) : 0;
    if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
            info->serial = text(hex);
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    char line[512];
    const X509_ALGOR* alg = nullptr;
    X509_get0_signature(nullptr, &alg, x);
    const ASN1_OBJECT* object = nullptr;
    if (alg) X509_ALGOR_get0(&object, nullptr, nullptr, alg);
    if (object && OBJ_obj2txt(line, 128, object, 0) > 0) info->algorithm = text(line);
    if (X509_NAME_oneline(X509_get_issuer_name(x), line, int(sizeof line)))
        info->issuer = text(line);
    if (X509_NAME_oneline(X509_get_subject_name(x), line, int(sizeof line)))
        info->subject = text(line);
    info->validFrom = time_text(X509_get0_notBefore(x));
    info->validTo = time_text(X509_get0_notAfter(x));
    if (ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x))
        info->publicKey = hex_text(ASN1_STRING_get0_data(key), ASN1_STRING_length(key));
    return record;
}

bool same_text(NqMID* a, NqMID* b) {
    if (!a || !b) return a == b;
    return strcmp(static_cast<const char*>(NqMidGetPtr(a)),
                  static_cast<const char*>(NqMidGetPtr(b))) == 0;
}

bool same_chain(NqMID* a, NqMID* b) {
    while (a && b) {
        CertInfo* x = info_of(a);
        CertInfo* y = info_of(b);
        if (x->version != y->version) return false;
        for (int32_t f = 0; f < kCertInfoTexts; f++)
            if (!same_text(text_field(x, f), text_field(y, f))) return false;
        a = x->next;
        b = y->next;
    }
    return a == b;
}

int32_t index_of(NqMID* chain) {
    for (int32_t i = 0; i < gCount; i++)
        if (gChains[i] == chain) return i;
    return -1;
}

} // namespace

const char* CertInfoText(const CertInfo* info, int32_t field) {
    if (!info || field < 0 || field >= kCertInfoTexts) return "";
    NqMID* m = text_field(const_cast<CertInfo*>(info), field);
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : "";
}

NqMID* CertInfoFromCertificate(X509* certificate) {
    return certificate ? record_of(certificate) : nullptr;
}

NqMID* CertInfoFromChain(SSL* connection) {
    STACK_OF(X509)* chain = connection ? SSL_get_peer_cert_chain(connection) : nullptr;
    int n = chain ? sk_X509_num(chain) : 0;
    NqMID* first = nullptr;
    NqMID* last = nullptr;
    for (int i = 0; i < n; i++) {
        NqMID* r = record_of(sk_X509_value(chain, i));
        if (last) info_of(last)->next = r;
        else first = r;
        last = r;
    }
    return first;
}

void CertInfoListFree(NqMID* chain) {
    while (chain) {
        CertInfo* info = info_of(chain);
        NqMID* next = info->next;
        for (int32_t f = 0; f < kCertInfoTexts; f++)
            NqMidUnref(text_field(info, f));
        NqMidDelete(chain);
        chain = next;
    }
}

NqMID* CertStoreAdd(NqMID* chain) {
    if (!chain) return nullptr;
    for (int32_t i = 0; i < gCount; i++)
        if (gChains[i] != chain && same_chain(gChains[i], chain)) {
            CertInfoListFree(chain);
            NqMidRef(gChains[i]);
            return gChains[i];
        }
    if (index_of(chain) >= 0) {
        NqMidRef(chain);
        return chain;
    }
    auto** grown = new NqMID*[size_t(gCount + 1)];
    for (int32_t i = 0; i < gCount; i++)
        grown[i] = gChains[i];
    grown[gCount] = chain;
    delete[] gChains;
    gChains = grown;
    gCount++;
    return chain;
}

bool CertStoreContains(NqMID* chain) {
    return chain && index_of(chain) >= 0;
}

void CertStoreFree(void* handle) {
    auto* chain = static_cast<NqMID*>(handle);
    if (!chain) return;
    if (NqMidGetRefs(chain) > 1) {
        NqMidUnref(chain);
        return;
    }
    int32_t i = index_of(chain);
    if (i < 0) {
        NqAssertFailed("!\"Trying to free a certificate not in the certificate store\"", __FILE__,
                       __LINE__);
    } else {
        gChains[i] = gChains[gCount - 1];
        if (--gCount == 0) {
            delete[] gChains;
            gChains = nullptr;
        }
    }
    CertInfoListFree(chain);
}

void CertStoreStart() {
    for (int32_t i = 0; i < gCount; i++)
        CertInfoListFree(gChains[i]);
    delete[] gChains;
    gChains = nullptr;
    gCount = 0;
}

int32_t CertStoreCount() {
    return gCount;
}
