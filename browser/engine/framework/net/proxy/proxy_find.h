// Proxy selection: the criteria of a request (application id and provider, URL, wanted proxy,
// push sender, port, direct, trusted only) turned into the group of proxies that may carry it,
// best first, or into the single proxy when only one qualifies, from the provisioning data.
// The same criteria give the same group.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"

struct NqMID;
struct NqNetProxyInstance;

// Criteria of ProxyFind, each followed by its values; the list ends with kEnd_ProxyCriteria.
enum : int32_t {
    kApp_ProxyCriteria = 0,      // const char* application id, const char* provider id
    kUrl_ProxyCriteria = 1,      // const char* URL
    kUrlMID_ProxyCriteria = 2,   // NqMID* URL
    kId_ProxyCriteria = 3,       // const char* proxy id
    kPush_ProxyCriteria = 4,     // int push kind (1 WSP, 2 OTA-HTTP-TO, 3 OTA-HTTP-PO),
                                 // const WdpAddress* sender
    kBlock_ProxyCriteria = 5,    // NqMID* criteria block
    kPort_ProxyCriteria = 6,     // int port (0-65535)
    kDirect_ProxyCriteria = 7,   // access points directly, no logical proxies
    kTrusted_ProxyCriteria = 8,  // only trusted logical proxies
    kEnd_ProxyCriteria = 9,
};

// A referenced proxy, or null (an unknown criterion, no free group).
NqNetProxyInstance* ProxyFind(int32_t criterion, ...);
NqNetProxyInstance* ProxyFindByName(const char* appId, const char* provider);
NqNetProxyInstance* ProxyFindByUrl(const char* url);
NqNetProxyInstance* ProxyFindByPushSource(int32_t kind, const WdpAddress* sender);
// The answer for application "w2" and browser:provider-id, kept until refresh or stop.
NqNetProxyInstance* ProxyGetDefault();
void ProxyForgetDefault();
// A shell group (made while nothing was configured) filled from its criteria once
// configuration exists; it becomes a selection group.
void ProxyFillShell(NqNetProxyInstance* group);

// A URL's parts as the selection sees them.
struct ProxyUrlParts {
    const char* scheme;
    int32_t schemeLen;
    const char* host;
    int32_t hostLen;
    const char* port;
    int32_t portLen;
    const char* path;
    int32_t pathLen;
    bool home; // "device:home"
};
// What domain matches found (longest host and path matched, and how).
struct ProxyDomainState {
    bool schemeEqual;
    int32_t hostMatched; // bytes of the URL host's tail matched
    int32_t pathMatched;
    bool exactHost, tailHost, prefixPath, hostParent, pathParent;
};
void ProxyParseUrl(const char* url, ProxyUrlParts* parts);
// Whether the pattern (domain, domain/path, scheme://domain[:port][/path]) serves the URL:
// the host exactly or below a pattern beginning with '.', on label boundaries without ASCII
// case; a pattern path a prefix of the URL path ending at its end or at '/'.
bool ProxyDomainMatch(const char* pattern, const ProxyUrlParts* url, ProxyDomainState* state);
