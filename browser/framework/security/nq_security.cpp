// The global root store: built on first acquire from the built-in table and the configured
// roots, shared by holders, dropped by the memory reclaimer while nobody holds it.
#include "browser/framework/security/nq_security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdio>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_x509.h"

namespace {

#include "builtin_roots.inc" // kBuiltinRoots: the build's table, nil-ended

constexpr int32_t kRootMax = 2048;
constexpr int32_t kGroupSize = 16;

// The disabled roots: a ring, newest first.
struct Disabled {
    Disabled* next;
    Disabled* prev;
    NqX509* cert;
};
struct DisabledList {
    int32_t count = 0;
    Disabled* head = nullptr;
};

NqX509Store* gRootStore;
int32_t gRootStoreRefs;
DisabledList* gDisabled;
int32_t gLoadedBytes;
int32_t gRefused;
NqReclaimer* gReclaimer;

NqCriticalSection& lock() {
    static NqCriticalSection section;
    return section;
}

struct Locked {
    Locked() { lock().enter(); }
    ~Locked() { lock().leave(); }
};

void disabled_push(NqX509* cert) {
    NQ_ASSERT_MSG(gDisabled != nullptr, "disabledCerts != NULL");
    if (!gDisabled) return;
    auto* d = static_cast<Disabled*>(NqMallocEx(sizeof(Disabled), 3));
    if (!d) {
        delete cert;
        return;
    }
    d->cert = cert;
    if (!gDisabled->head) {
        d->next = d->prev = d;
    } else {
        Disabled* h = gDisabled->head;
        d->next = h;
        d->prev = h->prev;
        h->prev->next = d;
        h->prev = d;
    }
    gDisabled->head = d;
    gDisabled->count++;
}

bool disabled_remove(NqX509* cert) {
    if (!gDisabled || !gDisabled->head) return false;
    Disabled* d = gDisabled->head;
    do {
        if (d->cert == cert) {
            if (d->next == d) {
                gDisabled->head = nullptr;
            } else {
                d->prev->next = d->next;
                d->next->prev = d->prev;
                if (gDisabled->head == d) gDisabled->head = d->next;
            }
            gDisabled->count--;
            NqFree(d);
            return true;
        }
        d = d->next;
    } while (d != gDisabled->head);
    return false;
}

void destroy_disabled() {
    if (!gDisabled) return;
    while (gDisabled->head) {
        NqX509* cert = gDisabled->head->cert;
        disabled_remove(cert);
        delete cert;
    }
    delete gDisabled;
    gDisabled = nullptr;
}

bool is_disabled(const NqX509* cert) {
    char key[NqX509::kKeySize + 1];
    return cert->GetKey(key) && NqConfigIsTrue(key);
}

// A root from its DER handle (taken): refused (and counted) when it does not parse.
void take_root(NqMID* der, uint32_t usage) {
    if (!der) {
        gRefused++;
        return;
    }
    int32_t n = NqMidGetSize(der);
    auto* cert = new NqX509(der, NqX509::kReleaseHandle, usage);
    if (!cert->parsed()) {
        delete cert;
        gRefused++;
        return;
    }
    gLoadedBytes += n;
    if (is_disabled(cert))
        disabled_push(cert);
    else if (!gRootStore->Add(cert))
        delete cert;
}

void read_group(const char* name, uint32_t usage) {
    uint8_t* buffer = static_cast<uint8_t*>(NqMallocEx(kRootMax, 3));
    if (!buffer) return;
    for (int32_t i = 0; i < kGroupSize; i++) {
        char key[64];
        snprintf(key, sizeof key, "phone:%s.x509.rootcert..%d", name, int(i));
        int32_t length = kRootMax;
        if (!NqConfigGetBinaryBuf(key, buffer, &length)) break; // the group ends
        if (length <= 0 || length > kRootMax) {
            gRefused++; // empty, or past the room for a root: skipped
            continue;
        }
        take_root(NqX509Decode(buffer, length, kNqX509DER), usage);
    }
    NqFree(buffer);
}

void build_store() {
    gLoadedBytes = 0;
    gRootStore = new NqX509Store;
    gDisabled = new DisabledList;
    for (int32_t i = 0; kBuiltinRoots[i]; i++)
        take_root(NqX509Decode(kBuiltinRoots[i], int32_t(strlen(kBuiltinRoots[i])),
                               kNqX509Base64),
                  NqX509::kUsageTls);
    read_group("midp", NqX509::kUsageMidp);
    read_group("tls", NqX509::kUsageTls);
}

void destroy_store() {
    delete gRootStore;
    gRootStore = nullptr;
    destroy_disabled();
}

bool store_checks(NqX509Store* store) {
    bool same = NQ_CHECK_MSG(store == gRootStore, "rootStore == gRootStore");
    bool held = NQ_CHECK_MSG(gRootStoreRefs > 0, "gRootStoreRefs > 0");
    return same && held && store;
}

} // namespace

int32_t NqSecurityBuiltinCount() {
    int32_t n = 0;
    while (kBuiltinRoots[n])
        n++;
    return n;
}

const char* NqSecurityBuiltinRoot(int32_t index) {
    return index >= 0 && index < NqSecurityBuiltinCount() ? kBuiltinRoots[index] : nullptr;
}

void NqSecurity_Start() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    EVP_add_digest(EVP_md5());
    EVP_add_digest(EVP_sha1());
    EVP_add_digest_alias(SN_md5, "ssl2-md5");
    EVP_add_digest_alias(SN_md5, "ssl3-md5");
    EVP_add_digest_alias(SN_sha1, "ssl3-sha1");
    Locked l;
    gRootStore = nullptr;
    gRootStoreRefs = 0;
    gRefused = 0;
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(NqSecurityReclaim, nullptr);
}

void NqSecurity_Stop() {
    Locked l;
    if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
    gReclaimer = nullptr;
    destroy_store();
    gRootStoreRefs = 0;
}

NqX509Store* AcquireGlobalRootStore() {
    Locked l;
    if (!gRootStore) build_store();
    gRootStoreRefs++;
    return gRootStore;
}

X509_STORE* NqSecurityAcquireX509Store() {
    NqX509Store* store = AcquireGlobalRootStore();
    return store ? store->x509Store() : nullptr;
}

void NqSecurityReleaseRootStore() {
    Locked l;
    if (NQ_CHECK_MSG(gRootStoreRefs > 0, "gRootStoreRefs > 0")) gRootStoreRefs--;
}

int32_t NqSecurityCountCerts(NqX509Store* store) {
    Locked l;
    if (!store_checks(store)) return 0;
    return store->count() + (gDisabled ? gDisabled->count : 0);
}

int32_t NqSecurityGetCerts(NqX509Store* store, NqX509** certs, int32_t size, int32_t kind) {
    Locked l;
    if (!store_checks(store) || !certs || size <= 0) return 0;
    if (kind < kNqCertsEnabled || kind > kNqCertsAll) return 0;
    int32_t n = 0;
    if (kind != kNqCertsDisabled)
        for (int32_t i = 0; i < store->count() && n < size; i++)
            certs[n++] = store->at(i);
    if (kind != kNqCertsEnabled && gDisabled && gDisabled->head) {
        Disabled* d = gDisabled->head;
        do {
            if (n < size) certs[n++] = d->cert;
            d = d->next;
        } while (d != gDisabled->head && n < size);
    }
    return n;
}

bool NqSecuritySetCertEnabled(NqX509* cert, bool enable) {
    char key[NqX509::kKeySize + 1];
    {
        Locked l;
        bool ok = NQ_CHECK_MSG(gRootStore != nullptr, "gRootStore != NULL");
        ok = NQ_CHECK_MSG(gDisabled != nullptr, "disabledCerts != NULL") && ok;
        ok = NQ_CHECK_MSG(cert != nullptr, "cert != NULL") && ok;
        if (!ok) return false;
        if (enable) {
            if (disabled_remove(cert)) gRootStore->Add(cert);
        } else if (gRootStore->Remove(cert)) {
            disabled_push(cert);
        }
        if (!cert->GetKey(key)) return true;
    }
    NqConfigSetBool(key, !enable);
    return true;
}

NqX509* NqSecurityVerify(NqX509* cert, NqX509* const* untrusted) {
    NqX509Store* store = AcquireGlobalRootStore();
    NQ_ASSERT_MSG(store != nullptr, "AcquireGlobalRootStore should never fail!");
    NqX509* root = nullptr;
    if (store) {
        Locked l;
        root = store->Verify(cert, untrusted);
    }
    NqSecurityReleaseRootStore();
    return root;
}

int32_t NqSecurityRefusedRoots() {
    Locked l;
    return gRefused;
}

int32_t NqSecurityReclaim(int32_t, int32_t, void*) {
    Locked l;
    if (gRootStoreRefs != 0 || !gRootStore) return 0;
    destroy_store();
    return gLoadedBytes;
}
