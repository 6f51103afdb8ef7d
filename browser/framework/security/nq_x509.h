// X.509 certificates: the crypto library's parsed certificate with a usage tag, decoding of PEM,
// Base64 and DER texts, and the fields the suite shows and checks. Every accessor answers a new
// handle (the caller's) or a number; nil or 0 for a certificate that did not parse.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

struct NqMID;
typedef struct x509_st X509;

class NqX509 : public NqHeapObject {
  public:
    enum Usage : uint32_t { kUsageMidp = 0, kUsageTls = 2 };
    enum Release : int32_t { kKeepHandle = 0, kReleaseHandle = 2 };
    static constexpr int32_t kIdSize = 20;
    static constexpr int32_t kKeySize = 11 + 2 * kIdSize; // "net:cert.id" + hex digits

    // Parses the handle's DER bytes; with kReleaseHandle the handle is dropped afterwards.
    NqX509(NqMID* der, int32_t release, uint32_t usage = kUsageTls);
    virtual ~NqX509();
    NqX509(const NqX509&) = delete;
    NqX509& operator=(const NqX509&) = delete;

    bool parsed() const { return fX509 != nullptr; }
    X509* x509() const { return fX509; }
    uint32_t usage() const { return fUsage; }
    static NqX509* FromX509(const X509* x509); // the wrapper of a parsed certificate, or nil

    int32_t GetVersion() const;           // the version field + 1
    NqMID* GetSerial() const;             // the serial number's bytes
    int32_t GetSignatureAlg() const;      // 1 md2, 2 md5, 3 sha1 with RSA, 4 DSA with SHA-1, 0
    NqMID* GetIssuer() const;             // one line of text
    NqMID* GetSubject() const;
    bool GetNotBefore(int64_t* seconds) const; // since 1970
    bool GetNotAfter(int64_t* seconds) const;
    bool GetId(uint8_t id[kIdSize]) const; // SHA-1 of the subject public key bits
    NqMID* GetId() const;
    NqMID* GetPublicKey() const;           // the DER of the subject public key info
    NqMID* GetExtension(const char* oid, bool* critical) const;
    // "net:cert.id" + the id in 40 upper-case hexadecimal digits; false without an id.
    bool GetKey(char key[kKeySize + 1]) const;

  private:
    X509* fX509 = nullptr;
    uint32_t fUsage;
};

enum NqX509Form : int32_t { kNqX509PEM = 0, kNqX509Base64 = 1, kNqX509DER = 2 };
// A new handle with the DER bytes of a PEM text, a Base64 text or DER bytes; nil for text that
// does not decode (a missing marker, a character outside Base64, a cut group).
NqMID* NqX509Decode(const void* data, int32_t length, int32_t form);
NqMID* NqX509DecodeMID(NqMID* data, int32_t form);

// An ASN.1 time: UTCTime "YYMMDDHHMMSSZ" (years 70-99 are 19YY, 00-69 20YY) or GeneralizedTime
// "YYYYMMDDHHMMSSZ"; false for anything else.
bool NqX509ParseTime(const char* text, int32_t length, bool generalized, int64_t* seconds);
