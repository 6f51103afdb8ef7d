// The shared store of server certificate chains: every chain a TLS connection showed, kept once
// as text records with a reference per holder, so that documents, the cache and the security
// views can show and compare them without the TLS library.
#pragma once

#include <cstdint>

struct NqMID;
typedef struct ssl_st SSL;

// One certificate of a chain (the data of its own block), the server's first.
struct CertInfo {
    uint8_t version; // the X.509 version field + 1; 0 when above 254
    NqMID* serial;   // upper-case hexadecimal, null when it cannot be converted
    NqMID* algorithm;
    NqMID* issuer;
    NqMID* validFrom; // "MM/DD/YY HH:MM:SS"
    NqMID* validTo;
    NqMID* subject;
    NqMID* publicKey; // the key bits, two upper-case hexadecimal digits a byte
    NqMID* next;      // the issuer's record, or null
};
constexpr int32_t kCertInfoTexts = 7;

// The chain the server sent on the connection, or null without one.
NqMID* CertInfoFromChain(SSL* connection);
// A chain of one record for the certificate.
typedef struct x509_st X509;
NqMID* CertInfoFromCertificate(X509* certificate);
// The stored chain equal to this one (the new one freed, the stored one with one more
// reference), or this one, now stored.
NqMID* CertStoreAdd(NqMID* chain);
bool CertStoreContains(NqMID* chain);
// Drops one holder's reference; the last one takes the chain out of the store and frees it.
void CertStoreFree(void* chain);
void CertStoreStart();
int32_t CertStoreCount();
// Frees a chain that is not in the store.
void CertInfoListFree(NqMID* chain);
// The record's text (NUL-terminated) of field 0..6: serial, algorithm, issuer, from, to,
// subject, key; "" for none.
const char* CertInfoText(const CertInfo* info, int32_t field);
