// The store record: OpenSSL's certificate store beside the array of wrappers, in the order added.
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
#include "ruda/klvn/devlayer/devlayer.h"

NqX509Store::NqX509Store()
    : fStore(X509_STORE_new()),
      fCerts(static_cast<NqX509**>(NqMallocEx(kInitialCapacity * sizeof(NqX509*), 3))) {
    if (!fCerts) fCapacity = 0;
}

NqX509Store::~NqX509Store() {
    while (fCount > 0)
        delete fCerts[--fCount];
    if (fCerts) NqFree(fCerts);
    X509_STORE_free(fStore);
}

bool NqX509Store::Add(NqX509* cert) {
    if (!cert) return false;
    if (fCount == fCapacity) {
        int32_t grown = fCapacity + fCapacity / 2;
        if (grown <= fCapacity) grown = fCapacity + 1;
        auto* more = static_cast<NqX509**>(NqReallocSev(fCerts, grown * int32_t(sizeof(NqX509*)), 3));
        if (!more) return false;
        fCerts = more;
        fCapacity = grown;
    }
    fCerts[fCount++] = cert;
    if (cert->parsed() && fStore) X509_STORE_add_cert(fStore, cert->x509());
    return true;
}

NqX509* NqX509Store::Remove(NqX509* cert) {
    if (!cert) return nullptr;
    int32_t at = -1;
    for (int32_t i = 0; i < fCount; i++)
        if (fCerts[i] == cert) at = i;
    if (at < 0) return nullptr;
    if (cert->parsed() && fStore) {
        X509_STORE_lock(fStore);
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(fStore);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); i++) {
            X509_OBJECT* o = sk_X509_OBJECT_value(objects, i);
            if (X509_OBJECT_get0_X509(o) == cert->x509()) {
                sk_X509_OBJECT_delete(objects, i);
                X509_OBJECT_free(o);
                break;
            }
        }
        X509_STORE_unlock(fStore);
    }
    fCerts[at] = fCerts[--fCount];
    return cert;
}

NqX509* NqX509Store::FindById(const uint8_t* id, int32_t length) const {
    if (!id || length != NqX509::kIdSize) return nullptr;
    for (int32_t i = 0; i < fCount; i++) {
        uint8_t other[NqX509::kIdSize];
        if (fCerts[i]->GetId(other) && memcmp(other, id, sizeof other) == 0) return fCerts[i];
    }
    return nullptr;
}

NqX509* NqX509Store::Verify(NqX509* cert, NqX509* const* untrusted) const {
    if (!cert || !cert->parsed() || !fStore) return nullptr;
    STACK_OF(X509)* chain = sk_X509_new_null();
    if (!chain) return nullptr;
    for (int32_t i = 0; untrusted && untrusted[i]; i++)
        if (untrusted[i]->parsed()) sk_X509_push(chain, untrusted[i]->x509());
    NqX509* root = nullptr;
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    if (ctx && X509_STORE_CTX_init(ctx, fStore, cert->x509(), chain) == 1) {
        // The handset's clock decides validity, for the roots as for every certificate.
        X509_STORE_CTX_set_time(ctx, 0, time_t(DevGetTimeOfDay()));
        if (X509_verify_cert(ctx) == 1) {
            STACK_OF(X509)* verified = X509_STORE_CTX_get0_chain(ctx);
            int n = sk_X509_num(verified);
            if (n > 0) root = NqX509::FromX509(sk_X509_value(verified, n - 1));
        }
    }
    X509_STORE_CTX_free(ctx);
    sk_X509_free(chain);
    return root;
}
