// The secure layer's trusted list without the settings: no trusted authority (the WAP stack's
// fuzz targets reach the secure layer but not the store of roots).
#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"

void WtlsTrustedAddRef() {}
void WtlsTrustedRelease() {}
int32_t WtlsTrustedCount() { return 0; }
const WtlsTrustedCert* WtlsTrustedGet(int32_t) { return nullptr; }
int32_t WtlsTrustedFindIssuer(const WtlsIdentifier*, WtlsCertInfo*) { return 48; }
bool WtlsTrustedEnabled(int32_t) { return false; }
