// WSP proxies: the proxy operation table for one physical gateway P of a logical proxy L,
// reached over WSP. A record owns the gateway's addresses, its settings, its saved state
// (session, boot information, server certificate; the WTLS session key only in memory) and
// one pull agent that runs the session. Ten records in a static table.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/nq_dns.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/wapstack/wdp_address.h"

struct ProxyServices;

constexpr int32_t kWspProxies = 10;
constexpr int32_t kWspStateSessionSize = 340;
constexpr int32_t kWspKeyMinSize = 34;
constexpr int32_t kWspKeyMaxSize = 34 + 8;
constexpr int32_t kProvMaxSize = 28;
constexpr int32_t kProxyHostMax = 64;
constexpr int32_t kWspDefaultRequestLimit = 45000; // ms
constexpr uint8_t kWdpKindSecure = 4, kWdpKindPlain = 2;

struct WspProxy {
    NqNetProxyInstance header;
    NqMID* name; // "browser:pxlogical..L.pxphysical..P"
    NqMID* challenge;
    NqMID* credentials[2];
    uint8_t hasAddress;
    WdpAddress configured;
    WdpAddress learned[8];
    int32_t learnedCount;
    NqMID* session; // cached "session" item
    NqMID* key;     // the WTLS session record: memory only, zeroed when dropped
    NqMID* boot;
    NqMID* cert;
    NqMID* stateRoot; // "state:pxlogical..L.pxphysical..P"
    NqMID* pushRequest;
    uint32_t pushTimer;
    NqMID* host; // the gateway's host name, or null
    int32_t queryState; // 0 idle, 1 pending, 2 done
    DnsQuery query;
    char hostText[kProxyHostMax];
    uint16_t port;
    uint8_t kind;
    uint16_t fBearer; // access point << 8 | bearer id
    uint8_t logical, physical;
    uint8_t flags; // bit 0 push request waits, 1 force segmentation, 2 loaded, 3-6 group size
    uint8_t outstanding;
    NqMID* agent;
};

NqNetProxyInstance* WspProxyCreate(int32_t logical, int32_t physical, int32_t bearer,
                                   int32_t accessPoint, const ProxyServices* services);
bool WspProxyValid(const NqNetProxyInstance* proxy);
WspProxy* WspProxyOf(NqNetProxyInstance* proxy); // null when not a live WSP proxy
using WspProxyProc = bool (*)(NqNetProxyInstance* proxy, void* data);
bool WspProxyForEach(WspProxyProc proc, void* data);
// Cancels the request that waits for the gateway to come up (with reason 1), if one waits.
void WspProxyCancelPushRequest(WspProxy* proxy);
// Copies the cached or stored "cert" item (*length in: the room; out: the size); 0 without.
int32_t WspProxyGetCert(NqNetProxyInstance* proxy, uint8_t* buffer, int32_t* length);

// Whether a WDP address names a secure gateway: kind 4, or kind 0 on port 9203.
bool WspAddressSecure(const WdpAddress* address);

// The gateway's address for the agent: 0 and the address; 1 waiting for the name; 2 the name
// did not resolve; 3 none at all.
int32_t WspProxyGetAddress(WspProxy* proxy, bool resolve, WdpAddress* out);
// The whole list: the configured addresses written under the proxy's name (a permanent
// redirect, or provisioning) when there are any, else the one address above; the count, with
// the same results (0 and a count of at least 1, 1, 2, 3) in *result.
int32_t WspProxyGetAddresses(WspProxy* proxy, bool resolve, WdpAddress* out, int32_t size,
                             int32_t* result);
int32_t WspProxyRequestLimit(const WspProxy* proxy);
// Segmentation settings (read once): force and group size.
void WspProxySegmentation(WspProxy* proxy, bool* force, int32_t* groupSize);

// State items: false when absent or of the wrong size.
bool WspProxyReadSession(WspProxy* proxy, uint8_t out[kWspStateSessionSize]);
void WspProxyWriteSession(WspProxy* proxy, const uint8_t* bytes, int32_t length);
void WspProxyDropSession(WspProxy* proxy);
// The key record stays in memory: n + 34 bytes for a session id of n (at most 8).
bool WspProxySetKey(WspProxy* proxy, const uint8_t* bytes, int32_t length);
int32_t WspProxyGetKey(WspProxy* proxy, uint8_t* out, int32_t size);
void WspProxyDropKey(WspProxy* proxy);
void WspProxyWriteBoot(WspProxy* proxy, const uint8_t* bytes, int32_t length);
// A boot record's text of a tag (a new handle), or null.
NqMID* WspProxyBootText(WspProxy* proxy, uint8_t tag);
void WspProxySetCert(WspProxy* proxy, const uint8_t* bytes, int32_t length);

// Address lists in the text form of the settings ("%s.address..%d.wdp", at most 8): the
// learned list under the state root, the configured one under the name.
void WspProxyWriteAddresses(WspProxy* proxy, bool learned, const WdpAddress* list, int32_t count);
int32_t WspProxyReadAddresses(const char* root, WdpAddress* out, int32_t size);
// The text of one address (length | 0xC0, then the length, bearer, port and address octets as
// lower-case hexadecimal digits) into text (at least 2 * kProvMaxSize + 3), false when it is
// too long; and back, false for a text of the wrong length or form.
bool WspAddressToText(const WdpAddress* address, char* text, int32_t size);
bool WspAddressFromText(const char* text, WdpAddress* out);
