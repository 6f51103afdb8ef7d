// The trusted certificate authorities: the settings' built-in roots first, then those of the
// store, sixteen at most, each with its key exchange suite (by key size) and key hash. Loaded
// on the first reference, freed on the last release.
#include <cstring>

#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"
#include "browser/framework/core/nq_assert.h"

namespace {

struct Entry {
    WtlsTrustedCert cert;
    NetWtlsRootCert root;
};

Entry g_entries[kNetMostWtlsRoots];
int32_t g_count;
int32_t gFlexRefs;

bool fill(Entry* e) {
    WtlsCertInfo info{};
    const uint8_t* p = e->root.data;
    if (!p || e->root.size <= 0) return false;
    if (WtlsCertDecode(&p, e->root.data + e->root.size, &info) != kCertOk) return false;
    e->cert.data = e->root.data;
    e->cert.length = e->root.size;
    e->cert.suite = e->root.keyId ? 8 : WtlsCertKeySuite(&info);
    if (e->root.keyId) {
        memcpy(e->cert.keyHash, e->root.keyId, 20);
        return true;
    }
    return WtlsCertKeyHash(e->cert.keyHash, info.modulus, info.modulusLen);
}

void load() {
    g_count = 0;
    for (int32_t i = 0; g_count < kNetMostWtlsRoots; i++) {
        Entry* e = &g_entries[g_count];
        *e = Entry{};
        if (!NetGetWtlsRootCert(i, &e->root)) break;
        if (!fill(e)) {
            NQ_ASSERT_MSG(false, "!\"Certificate is corrupted\"");
            NetFreeWtlsRootCert(&e->root);
            continue;
        }
        g_count++;
    }
}

} // namespace

void WtlsTrustedAddRef() {
    if (gFlexRefs++ == 0) load();
}

void WtlsTrustedRelease() {
    if (gFlexRefs <= 0) return;
    if (--gFlexRefs > 0) return;
    for (int32_t i = 0; i < g_count; i++) NetFreeWtlsRootCert(&g_entries[i].root);
    g_count = 0;
}

int32_t WtlsTrustedCount() { return g_count; }

const WtlsTrustedCert* WtlsTrustedGet(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    return &g_entries[index].cert;
}

bool WtlsTrustedEnabled(int32_t index) { return index >= 0 && index < g_count && NetProvCertUsable(index); }

int32_t WtlsTrustedFindIssuer(const WtlsIdentifier* issuer, WtlsCertInfo* out) {
    for (int32_t i = 0; i < g_count; i++) {
        if (!WtlsTrustedEnabled(i)) continue;
        const WtlsTrustedCert* t = &g_entries[i].cert;
        const uint8_t* p = t->data;
        WtlsCertInfo info{};
        if (WtlsCertDecode(&p, t->data + t->length, &info) != kCertOk) continue;
        if (WtlsCertDecodeSignature(&p, t->data + t->length, &info) != kCertOk) continue;
        if (!WtlsIdEqual(&info.subject, issuer)) continue;
        *out = info;
        return kCertOk;
    }
    return 48;
}
