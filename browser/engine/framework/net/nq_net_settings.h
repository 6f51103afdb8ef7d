// The network settings: the client id and user-agent profile sent to servers, the user-agent
// name and trailer, the CA certificate switches and the trusted-domain test. Values come from
// the configuration store, the handset's network configuration and the device layer.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

constexpr int32_t kLast_NqNetAppType = 6;
constexpr int32_t kNetCertIndexLimit = 100;
// The longest user-agent name or trailer taken from a setting; a longer one is ignored.
constexpr int32_t kNetUserAgentPartMax = 255;

bool NetGetClientId(NqMID** value);
// The device client id (type byte, data) converted to its text; false when it gives none.
bool NetConvertClientId(const uint8_t* id, int32_t length, char* text, int32_t size);
NqMID* NetGetUaProfUrl();

bool NetProvCertEnabled(int32_t index, bool user);
void NetProvSetCertState(int32_t index, bool user, bool on);
bool NetProvCertUsable(int32_t index);

NqMID* NetGetUserAgentName(int32_t appType);
NqMID* NetGetStringAttr(int32_t attr);
NqMID* NetConfigGetAttr(int32_t attr);
const char* NetConfigDefault(int32_t attr);
bool NetUserAgentUnset();
bool NetUserAgentDefaulted();
// Writes the settings' defaults that are not set yet ("browser:user-agent-trailer").
void NetSettingsInstallDefaults();
int32_t NqNetAddCustomHeaders(int32_t kind, NqMID* headers);

// WTLS root certificates: the built-in records first, then phone:wtls.rootcert..N from the
// store (a heap block the record owns), at most kNetMostWtlsRoots together.
struct NetWtlsRootCert {
    uint8_t kind;
    const uint8_t* data;
    int32_t size;
    const uint8_t* keyId; // 20 bytes, or null
    void* owned;          // the heap block of a stored certificate
};
constexpr int32_t kNetMostWtlsRoots = 16;
int32_t NetBuiltInWtlsRootCount();
bool NetGetWtlsRootCert(int32_t index, NetWtlsRootCert* cert);
void NetFreeWtlsRootCert(NetWtlsRootCert* cert);
int32_t NetCountWtlsRootCerts();

bool NetIsTrustedDomain(const char* domain, NqNetProxyInstance* proxy);
// The same test against the default proxy (the browser's, of the configured provider).
bool NetIsTrustedDomainDefault(const char* domain);
bool NetIsTrustedUrl(NqMID* url, NqNetProxyInstance* proxy);
