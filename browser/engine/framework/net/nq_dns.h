// The engine's name resolution: a list of outstanding queries for the proxies' host names, asked
// of the device resolver over the proxy's access point and answered through each query's
// callback. Names under the test suffix are answered from the configuration store
// ("net:dns.LABEL.address", optionally after "net:dns.LABEL.delay" milliseconds).
#pragma once

#include <cstdint>

struct DnsQuery;
using DnsCallback = void (*)(DnsQuery* query, bool success);

// The record that the owner embeds in its own and keeps alive until the query completes or is
// cancelled. fNumAddrs is the capacity of fAddrs (1 to kDnsMaxAddresses) when the query starts
// and the number of addresses found when it completes.
constexpr int32_t kDnsMaxAddresses = 8;
struct DnsQuery {
    DnsQuery* fNext;
    uint32_t fHandle;      // the resolver's request handle (state 1) or the timer id (state 2)
    int8_t fState;         // 0 waiting to be (re)started, 1 resolver working, 2 delay running
    const char* fHostname; // NUL-terminated, set by the owner
    DnsCallback fCallback; // on completion, never on cancellation
    uint8_t fAccessPoint;  // the access point the resolver should use
    uint8_t fProgress;     // 1 while resolving, 0 when cancelled; owners set their own values
    uint8_t fNumAddrs;
    uint32_t fAddrs[kDnsMaxAddresses]; // IPv4, the first number in the most significant byte
};

enum DnsCompletion : int32_t { kSuccess = 10000, kFail = 10001, kCancel = 10002 };

// The names answered from the configuration store end with this suffix (17 characters).
constexpr char kDnsTestSuffix[] = ".mmc.handset.test";

void DnsQueryStart(DnsQuery* query);
void DnsQueryCancel(DnsQuery* query);
// The device resolver's answer for the pending query of the handle: count addresses; a count of
// 0 completes the query as failed. An answer for a handle no query holds is dropped.
void DnsResult(uint32_t handle, const uint32_t* addresses, uint32_t count);
// The queries in the list (waiting, resolving or delayed).
int32_t DnsPendingCount();
