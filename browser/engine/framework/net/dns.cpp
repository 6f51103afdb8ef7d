// The engine's list of outstanding name queries (see nq_dns.h). The list lock is recursive:
// completions start the next waiting query and run callbacks with it held, and callbacks may
// start or cancel queries.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/engine/framework/net/nq_dns.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

DnsQuery* gHead;

// Made on first use; its kernel monitor is made on the first lock.
NqMutex* Lock() {
    static NqMutex lock;
    return &lock;
}

class Locked {
  public:
    Locked() : fLock(Lock()) { fLock->lock(); }
    ~Locked() { fLock->unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    NqMutex* fLock;
};

void DnsResolve(DnsQuery* query);

bool Listed(const DnsQuery* query) {
    for (const DnsQuery* q = gHead; q; q = q->fNext)
        if (q == query) return true;
    return false;
}

void DnsComplete(DnsQuery* query, int32_t code) {
    Locked locked;
    NQ_ASSERT(code == kSuccess || code == kFail || code == kCancel);
    DnsQuery** prev = &gHead;
    while (*prev && *prev != query)
        prev = &(*prev)->fNext;
    NQ_ASSERT(*prev);
    if (!*prev) return;
    *prev = query->fNext;
    query->fNext = nullptr;
    query->fState = 0;
    for (DnsQuery* q = gHead; q; q = q->fNext)
        if (q->fState == 0) {
            DnsResolve(q);
            break;
        }
    if (code != kCancel) query->fCallback(query, code == kSuccess);
}

// "net:dns.LABEL" (at most 96 characters) and the leaf, LABEL being the host name up to its
// first '.'.
bool TestKey(const DnsQuery* query, const char* leaf, char* key, uint32_t size) {
    static constexpr char kPrefix[] = "net:dns.";
    const char* name = query->fHostname;
    uint32_t label = 0;
    while (name[label] && name[label] != '.')
        label++;
    uint32_t prefix = sizeof kPrefix - 1;
    if (prefix + label > 96) label = 96 - prefix;
    uint32_t tail = uint32_t(nq_strlen(leaf));
    if (prefix + label + tail + 1 > size) return false;
    nq_memcpy(key, kPrefix, prefix);
    nq_memcpy(key + prefix, name, label);
    nq_memcpy(key + prefix + label, leaf, tail + 1);
    return true;
}

// Blanks, then entries of digits and dots separated by ',' (blanks around them skipped); the
// entries InetAddrParse accepts are kept while there is room. Ends at any other character.
uint8_t ParseAddressList(const char* text, uint32_t* addresses, uint8_t capacity) {
    uint8_t stored = 0;
    const char* at = text;
    for (;;) {
        while (*at == ' ' || *at == '\t')
            at++;
        const char* start = at;
        while ((*at >= '0' && *at <= '9') || *at == '.')
            at++;
        char entry[16];
        int32_t length = int32_t(at - start);
        uint32_t address;
        if (length > 0 && length < int32_t(sizeof entry)) {
            nq_memcpy(entry, start, uint32_t(length));
            entry[length] = 0;
            if (stored < capacity && InetAddrParse(entry, &address)) addresses[stored++] = address;
        }
        while (*at == ' ' || *at == '\t')
            at++;
        if (*at != ',') return stored;
        at++;
    }
}

void DelayExpired(void* data) {
    Locked locked;
    auto* query = static_cast<DnsQuery*>(data);
    if (!Listed(query) || query->fState != 2) return;
    DnsComplete(query, query->fNumAddrs ? kSuccess : kFail);
}

bool IsTestName(const char* name) {
    uint32_t length = nq_strlen(name);
    uint32_t suffix = sizeof kDnsTestSuffix - 1;
    return length > 18 && nq_strcmp(name + length - suffix, kDnsTestSuffix) == 0;
}

// The key's string into the buffer, cut to it.
bool ConfigText(const char* key, char* text, int32_t size) {
    int32_t length = size;
    if (!NqConfigGetStringBuf(key, text, &length)) return false;
    text[size - 1] = '\0';
    return true;
}

void ResolveFromConfig(DnsQuery* query) {
    char key[104];
    char text[256];
    uint8_t found = 0;
    if (TestKey(query, ".address", key, sizeof key) && ConfigText(key, text, sizeof text))
        found = ParseAddressList(text, query->fAddrs, query->fNumAddrs);
    query->fNumAddrs = found;
    char delay[17];
    if (TestKey(query, ".delay", key, sizeof key) && ConfigText(key, delay, sizeof delay)) {
        uint32_t id = NetTimerStart(nq_strtol(delay, nullptr, 10), DelayExpired, query);
        if (id) {
            query->fHandle = id;
            query->fState = 2;
            return;
        }
    }
    DnsComplete(query, found ? kSuccess : kFail);
}

void DnsResolve(DnsQuery* query) {
    query->fProgress = 1;
    uint32_t address;
    if (InetAddrParse(query->fHostname, &address)) {
        query->fAddrs[0] = address;
        query->fNumAddrs = 1;
        DnsComplete(query, kSuccess);
        return;
    }
    if (IsTestName(query->fHostname)) {
        ResolveFromConfig(query);
        return;
    }
    int32_t handle = 0;
    uint8_t count = query->fNumAddrs;
    uint8_t status = DevDnsGetAddressesByName(query->fHostname, query->fAccessPoint, &handle,
                                              query->fAddrs, &count);
    switch (status) {
    case 0:
        query->fNumAddrs = 0;
        DnsComplete(query, kFail);
        return;
    case 1:
        query->fState = 0;
        // Nothing would start a lone waiting query again: it fails instead of hanging.
        if (gHead == query && !query->fNext) {
            NQ_ASSERT_MSG(false, "gHead != query || qimpl->fNext != 0");
            query->fNumAddrs = 0;
            DnsComplete(query, kFail);
        }
        return;
    case 2:
        query->fHandle = uint32_t(handle);
        query->fState = 1;
        return;
    case 3:
        query->fNumAddrs = count < query->fNumAddrs ? count : query->fNumAddrs;
        DnsComplete(query, query->fNumAddrs ? kSuccess : kFail);
        return;
    default:
        NQ_ASSERT_MSG(false, "0 && \"invalid result from DevDnsGetAddressesByName\"");
        query->fNumAddrs = 0;
        DnsComplete(query, kFail);
        return;
    }
}

} // namespace

void DnsQueryStart(DnsQuery* query) {
    if (!NQ_CHECK(query) || !NQ_CHECK(query->fHostname) || !NQ_CHECK(query->fCallback) ||
        !NQ_CHECK(query->fNumAddrs >= 1))
        return;
    if (query->fNumAddrs > kDnsMaxAddresses) query->fNumAddrs = kDnsMaxAddresses;
    Locked locked;
    DnsQuery** prev = &gHead;
    while (*prev) {
        if (!NQ_CHECK(*prev != query)) return;
        prev = &(*prev)->fNext;
    }
    *prev = query;
    query->fNext = nullptr;
    query->fState = 0;
    query->fHandle = 0;
    DnsResolve(query);
}

void DnsQueryCancel(DnsQuery* query) {
    if (!query) return;
    Locked locked;
    if (!Listed(query)) return;
    if (query->fState == 2)
        NetTimerCancel(query->fHandle);
    else if (query->fState == 1)
        DevDnsCancelResolve(int32_t(query->fHandle));
    query->fProgress = 0;
    DnsComplete(query, kCancel);
}

void DnsResult(uint32_t handle, const uint32_t* addresses, uint32_t count) {
    Locked locked;
    DnsQuery* query = gHead;
    // Only a query the resolver is working on: a delayed query's handle is a timer id.
    while (query && !(query->fState == 1 && query->fHandle == handle))
        query = query->fNext;
    NQ_ASSERT_MSG(query, "query && \"received result for unknown query\"");
    if (!query) return;
    uint32_t n = count < query->fNumAddrs ? count : query->fNumAddrs;
    if (!addresses) n = 0;
    for (uint32_t i = 0; i < n; i++)
        query->fAddrs[i] = addresses[i];
    query->fNumAddrs = uint8_t(n);
    DnsComplete(query, n ? kSuccess : kFail);
}

int32_t DnsPendingCount() {
    Locked locked;
    int32_t n = 0;
    for (const DnsQuery* q = gHead; q; q = q->fNext)
        n++;
    return n;
}
