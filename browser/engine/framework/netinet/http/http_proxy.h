// The HTTP proxy: the proxy operation table for requests carried as HTTP/1.1 over TCP or TLS.
// An instance is a real HTTP proxy server, a direct pseudo-proxy for one origin host and port,
// or a push-only instance; 25 live in a fixed table. The instance keeps what belongs to the
// proxy (address and name lookup, the proxy-authentication challenge and credentials, the
// header sets, the maximum PDU size, the requests in flight); the HTTP client owns connections.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/nq_dns.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_proxy_members.h"

struct NqMID;
using MimeHeaderList = NqMID;

struct HttpProxyAddress {
    uint32_t address; // IPv4, the first number in the most significant byte
    uint16_t port;    // plain HTTP
    uint16_t port2;   // https through a direct instance, CONNECT through a proxy
    uint16_t port3;   // TLS to the proxy itself ("proxys")
    uint8_t secure;   // port3 != 0
};

// fFlags.
constexpr uint8_t kDirect_Flag = 0x80, kEnhance_Mask = 0x60, kBoot_Flag = 0x10,
                  kPushPending_Flag = 0x08, kPushOnly_Flag = 0x04, kNoPipeline_Flag = 0x02;
constexpr int32_t kEnhance_Shift = 5;
enum HttpProxyEnhancement : uint8_t {
    kUnknown_ProxyEnhancement = 0,
    kNo_ProxyEnhancement = 1,
    kYes_ProxyEnhancement = 2,
};

struct NqNetProxyHTTPInstance {
    NqNetProxyInstance base;
    NqMID* challenge; // the last Proxy-Authenticate value, or null
    NqMID* user;
    NqMID* password;
    HttpProxyAddress address;
    uint16_t fBearer;
    uint8_t fFlags;
    uint8_t fNumActive;
    uint8_t logical;
    uint8_t physical;
    MimeHeaderList* session;
    MimeHeaderList* device;
    int32_t maxPdu;
    NqMID* pushAction;
    NqMID* reporting;
    NqMID* hostName; // locked while a lookup is pending (the query reads it)
    uint8_t lookupState; // 0 idle, 1 pending, 2 done
    DnsQuery lookup;
};
constexpr int32_t kHttpProxyInstances = 25;

void HttpProxyTableReset();
void HttpProxyTableShutdown();

// With one more reference, or null (an unusable bearer, a full table).
NqNetProxyHTTPInstance* HttpProxyFindOrCreate(NqMID* proxyId, const HttpProxyAddress* address,
                                              uint16_t bearer, uint8_t flags, NqMID* hostName);
// HttpProxyForIndexes and HttpProxyForHost (nq_proxy_members.h) give the instance of a
// provisioned physical proxy and the direct instance of one origin. The address and ports of a
// physical proxy from provisioning (services: the caller's, or null to read them; flags: the
// instance's, kPushOnly_Flag choosing the push ports); false when neither an IPv4 address nor a
// host name is provisioned. *host gets the host name with one reference, or null.
struct ProxyServices;
bool HttpProxyReadAddress(int32_t logical, int32_t physical, const ProxyServices* services,
                          uint8_t flags, HttpProxyAddress* out, NqMID** host);
bool HttpProxyIsValid(const NqNetProxyInstance* proxy);
NqNetProxyHTTPInstance* HttpProxyOf(NqNetProxyInstance* proxy);

// 1 the address and ports in *out, 3 wait for the lookup, 4 the name was not found.
int32_t HttpProxyResolve(NqNetProxyHTTPInstance* proxy, HttpProxyAddress* out);
void HttpProxyStatusChanged(NqNetProxyHTTPInstance* proxy, int32_t state);
using HttpProxyForEachProc = int32_t (*)(NqNetProxyHTTPInstance* proxy, void* data);
int32_t HttpProxyForEach(HttpProxyForEachProc proc, void* data);
void HttpProxyClearSession(NqNetProxyHTTPInstance* proxy);
void HttpProxyClearAuth(NqNetProxyHTTPInstance* proxy);
// The device header list (built once: the default request headers and Accept-Encoding), not
// referenced for the caller; and the maximum PDU size it announces.
MimeHeaderList* HttpProxyDeviceHeaders(NqNetProxyHTTPInstance* proxy);
int32_t HttpProxyMaxPdu(NqNetProxyHTTPInstance* proxy);
uint8_t HttpProxyEnhancementState(NqNetProxyHTTPInstance* proxy);
void HttpProxySetEnhancement(NqNetProxyHTTPInstance* proxy, uint8_t state);
// A bearer came up (NAP 255: any access point): every instance on it recomputes its state.
void HttpProxyBearerUp(int32_t bearer, int32_t nap);
extern const NqNetProxyMethods kHttpProxyMethods;
