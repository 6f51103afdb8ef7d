// Fuzz targets that carry the HTTP proxy members but never reach a TLS handshake run without
// the security module: the root store is empty.
#include <openssl/x509_vfy.h>

#include "browser/framework/security/nq_security.h"

namespace {
X509_STORE* gStore;
}

X509_STORE* NqSecurityAcquireX509Store() {
    if (!gStore) gStore = X509_STORE_new();
    return gStore;
}

void NqSecurityReleaseRootStore() {}
