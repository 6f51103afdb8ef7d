// The proxy provisioning data of the configuration store: the services record of a physical
// proxy, its address, the logical proxies' parameters and authentication, and the three maps
// the proxy module caches (proxy ids, access points with bearers and validity, the bootstrap
// list of the current network). Everything runs under the proxy module mutex.
//
// Keys: browser:pxlogical..N (proxy-id, trust, pushenabled, port..K.portnbr/service..J,
// domain..K, pxphysical..M.{pxaddrtype, pxaddr, pxaddr-fqdn, to-napid..K, port..K...},
// pxauthinfo..K.{pxauth-type, pxauth-id, pxauth-pw}), phone:napdef..N (napid, bearer..K,
// internet, validity..K.{country, network, validuntil}), phone:network.current ("MCC.MNC"),
// browser:bootstrap..B (country, network..J, provurl, proxy-id..K).
#pragma once

#include <cstdint>

struct NqMID;
struct WdpAddress;

// Buffers of the readers: key paths, values, ports and networks, domain patterns.
constexpr int32_t kProxyKeySize = 66;     // 65 characters and the NUL
constexpr int32_t kProxyValueSize = 64;   // with the NUL
constexpr int32_t kProxyPortSize = 32;    // port and network texts, with the NUL
constexpr int32_t kProxyDomainSize = 128; // domain patterns, with the NUL
constexpr int32_t kProxyAddrMax = 64;     // bytes of a physical proxy's address text
// Logical proxies and access points are numbered 0..62: their targets and priorities
// (1008 - 16 N) need the room. Higher indexes are refused.
constexpr int32_t kProxyMostIndexes = 63;
constexpr int32_t kProxyMostBearers = 32;

// Services of a physical proxy.
struct ProxyServices {
    uint16_t http, https, connect, otaTo, otaTlsTo, otaPo, otaTlsPo, wsp;
    uint8_t flags;
};
constexpr uint8_t kSvcHttp = 0x01, kSvcSecureWsp = 0x02, kSvcWsp = 0x04, kSvcPushTo = 0x08,
                  kSvcPushPo = 0x10, kSvcPorts = 0x20, kSvcPush = 0x40;

// Records one service (name ignoring case, or a port number written as digits and mapped
// through the port table) on the port; false for a name it does not know.
bool ProxyParseService(const char* service, uint16_t port, ProxyServices* services);
// Reads pushenabled and every port..K below the key (its text, size the buffer's) into the
// record; the key comes back as it went in.
void ProxyReadServices(char* key, int32_t keySize, ProxyServices* services);
// HTTP 80, HTTP-CONNECT 80, HTTPS 443 and WSP 9201 for a record without any service.
void ProxyDefaultServices(ProxyServices* services);
// The service of a port in the port table (first row), or null.
const char* ProxyPortService(uint16_t port);

// WDP bearer types whose addresses are IPv4 addresses: 0, 6 to 15, 17, 21 and 25.
bool ProxyBearerCarriesIp(uint8_t bearerType);

// The address of the physical proxy below the key prefix ("...pxphysical..M"): pxaddrtype
// "WDP" parses pxaddr as hexadecimal WDP bytes, another type as a dotted IPv4 address, none
// tries both. host (may be null) gets pxaddr-fqdn. Without pxaddr: whether a host name was
// found. On failure the address is cleared.
bool ProxyReadAddress(const char* prefix, WdpAddress* address, NqMID** host);
// Services of logical N over physical M (defaults applied), the address and host name. False
// (outputs cleared) when N or M is out of range or the address cannot be read.
bool ProxyReadPhysical(int32_t n, int32_t m, ProxyServices* services, WdpAddress* address,
                       NqMID** host);
// "browser:pxlogical..N.NAME" into buffer (capacity *length; *length the full size), or a
// handle with one reference.
bool ProxyGetLogicalParam(int32_t n, const char* name, char* buffer, int32_t* length);
bool ProxyGetLogicalParamMID(int32_t n, const char* name, NqMID** value);
bool ProxyGetPhysicalFqdn(int32_t n, int32_t m, NqMID** value);
// The first pxauthinfo..K of scheme 1 (HTTP-BASIC) or 2 (HTTP-DIGEST) with an id: its id and
// password (handles with one reference each). False for other schemes or none found.
bool ProxyReadAuthInfo(int32_t n, uint8_t scheme, NqMID** user, NqMID** password);
// Whether logical N is trusted (browser:pxlogical..N.trust).
bool ProxyLogicalTrusted(int32_t n);

// The maps.
NqMID* ProxyBuildIndexMap(const char* ns, const char* child, bool accessPoints);
NqMID* ProxyBuildNapMap();
void ProxyRebuildMaps();
void ProxyReleaseMaps();
// Builds the bootstrap list and the access-point map when missing (or with force, or when the
// current network changed); a change of either turns every selection group into a plain one.
void ProxyUpdateBootstrap(bool force);
int32_t ProxyLookupId(const char* id);                       // logical index or -1
int32_t ProxyLookupNap(const char* napid, uint32_t* bearers); // access-point index or -1
bool ProxyNapIsValid(int32_t index);
bool ProxyNapBearers(int32_t index, uint32_t* bearers);
bool ProxyInBootstrap(int32_t n);
// The bootstrap list's logical indexes in list order (count answered; 0: the list names none).
int32_t ProxyBootstrapList(uint8_t* out, int32_t size);
// The highest slot count of the proxy-id / access-point map (indexes below it may have
// entries), and whether index has an entry.
int32_t ProxyIdMapCount();
bool ProxyIdMapHas(int32_t n);
int32_t ProxyNapMapCount();
bool ProxyNapMapHas(int32_t index);

// Helpers of the readers: the text of a key into buffer (false and the assertion when it does
// not fit, false when absent), and the index children of a key in cursor order.
bool ProxyReadText(const char* key, char* buffer, int32_t size, const char* overflow);
int32_t ProxyChildIndexes(const char* key, int32_t* out, int32_t size);
// snprintf into a key buffer; false with the assertion when it does not fit.
bool ProxyKey(char* key, int32_t size, const char* overflow, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
