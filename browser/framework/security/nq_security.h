// The root certificate store: the built-in roots (a data table the build supplies) and the
// roots of the handset's configuration ("phone:midp.x509.rootcert..N" and
// "phone:tls.x509.rootcert..N", N 0-15, DER of at most 2048 bytes), shared by reference and
// rebuilt after the memory reclaimer dropped it. A root is disabled through its key
// "net:cert.id" + its id; disabled roots are kept on a list of their own.
#pragma once

#include <cstdint>

class NqX509;
typedef struct x509_store_st X509_STORE;
typedef struct x509_st X509;

class NqX509Store {
  public:
    static constexpr int32_t kInitialCapacity = 10;
    NqX509Store();
    ~NqX509Store(); // releases every certificate, last first
    NqX509Store(const NqX509Store&) = delete;
    NqX509Store& operator=(const NqX509Store&) = delete;

    bool Add(NqX509* cert); // false for nil or without memory
    NqX509* Remove(NqX509* cert); // the certificate (now the caller's), nil when not held
    NqX509* FindById(const uint8_t* id, int32_t length) const;
    // The root that anchors the certificate's chain (untrusted: a nil-ended array or nil).
    NqX509* Verify(NqX509* cert, NqX509* const* untrusted) const;

    int32_t count() const { return fCount; }
    int32_t capacity() const { return fCapacity; }
    NqX509* at(int32_t i) const { return i >= 0 && i < fCount ? fCerts[i] : nullptr; }
    X509_STORE* x509Store() const { return fStore; }

  private:
    X509_STORE* fStore;
    int32_t fCapacity = kInitialCapacity;
    int32_t fCount = 0;
    NqX509** fCerts;
};

// The life cycle's start and stop of the module.
void NqSecurity_Start();
void NqSecurity_Stop();

NqX509Store* AcquireGlobalRootStore();
X509_STORE* NqSecurityAcquireX509Store();
void NqSecurityReleaseRootStore();
enum NqSecurityCertKind : int32_t { kNqCertsEnabled = 0, kNqCertsDisabled = 1, kNqCertsAll = 2 };
int32_t NqSecurityCountCerts(NqX509Store* store);
int32_t NqSecurityGetCerts(NqX509Store* store, NqX509** certs, int32_t size, int32_t kind);
bool NqSecuritySetCertEnabled(NqX509* cert, bool enable);
// The root of the verified chain, or nil.
NqX509* NqSecurityVerify(NqX509* cert, NqX509* const* untrusted);

// The roots refused while building the store (damaged, too long, not decoding), since start.
int32_t NqSecurityRefusedRoots();
// The built-in table: its roots, each as Base64 text in lines of 64 characters.
int32_t NqSecurityBuiltinCount();
const char* NqSecurityBuiltinRoot(int32_t index);
// The memory reclaimer: drops the store while nobody holds it; the certificate bytes freed.
int32_t NqSecurityReclaim(int32_t bytes, int32_t level, void* user);
