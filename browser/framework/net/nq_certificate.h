// Certificates and connection security as the user sees them: seven display texts of an X.509
// certificate (of a secure connection's chain or of the root store) or of a WTLS certificate,
// and the name of a connection's cipher suite.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqX509;
struct NqMID;

class NqCertificate : public NqRefCnt {
  public:
    enum Type : int32_t { kX509 = 0, kWTLS = 1 };
    enum Text : int32_t {
        kSerial = 0,
        kSignatureAlg = 1,
        kIssuer = 2,
        kValidFrom = 3,
        kValidUntil = 4,
        kSubject = 5,
        kPublicKey = 6,
        kTextCount = 7,
    };
    // Type 0: the first certificate of a secure connection's chain (block: a handle of NqX509
    // pointers ending in nil, referenced); type 1: a WTLS certificate (block: its encoded
    // handle, referenced). Nil for another type, an empty chain or a certificate that does
    // not decode.
    static NqCertificate* Create(int32_t type, NqMID* block);
    // A root of the root store.
    static NqCertificate* FromRoot(NqX509* root);
    // A certificate of X.509 version `version` shown by its seven texts (kSerial to kPublicKey;
    // nil texts are ""), as the shared certificate store keeps a connection's chain; `next`
    // (referenced; nil: the last) is the certificate after it in its chain.
    static NqCertificate* FromTexts(uint8_t version, const char* const* texts, NqCertificate* next);
    ~NqCertificate() override;

    NqCertificate* next() const; // the next certificate of the same source, or nil
    int32_t type() const { return fType; }
    int32_t version() const { return fVersion; }
    const char* text(int32_t which) const; // "" for an unknown text

    // The phone's date format ("phone:date.format", else "%m/%d/%y") applied to a time.
    static void FormatPhoneDate(int64_t seconds, char* out, int32_t size);

  private:
    NqCertificate(int32_t type, NqMID* source, int32_t index);
    static NqCertificate* FromChain(NqMID* chain, int32_t index);
    static NqCertificate* FromWtls(NqMID* block, int32_t index);
    void fillFromX509(const NqX509* cert);
    void setText(int32_t which, const char* text);

    int32_t fType;
    uint8_t fVersion = 0;
    char* fTexts[kTextCount] = {};
    NqMID* fSource;
    int32_t fIndex;
    NqCertificate* fNext = nullptr; // FromTexts' chain
};

class NqSecInfo {
  public:
    enum Kind : int32_t { kCipherSuite = 1, kText = 2 };
    static constexpr int32_t kCipherCount = 0x1C;
    explicit NqSecInfo(const char* text);
    explicit NqSecInfo(int32_t cipher); // the TLS 1.0 name of cipher suites 0-27
    ~NqSecInfo();
    NqSecInfo(const NqSecInfo&) = delete;
    NqSecInfo& operator=(const NqSecInfo&) = delete;
    int32_t kind() const { return fKind; }
    const char* text() const { return fText ? fText : ""; }

  private:
    int32_t fKind;
    char* fText = nullptr;
};
