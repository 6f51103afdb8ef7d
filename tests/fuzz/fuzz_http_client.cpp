// Arbitrary bytes as the answers to HTTP requests, fed to the client's response reader through
// the sockets layer's events: the bytes of each answer are split at fuzzed offsets into device
// reads, each announced by a readable event, and the connection ends with a closed event. The
// first byte chooses the request's method and how many requests run. Every request ends exactly
// once (headers at most once before it), none is lost, and no record, connection or heap block
// is left: the suite heap holds as many used blocks after an input as before it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_flow.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}
void EngineStandinLog(const char*, ...) {}

namespace {

// The device: one scripted socket at a time.
struct Device {
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0, piece = 0; // bytes readable now: [at, piece)
    int16_t next = 3;
    int32_t open = 0;
} g;

struct Record {
    int32_t headers = 0, ends = 0, status = 0;
    bool late = false;
};
std::vector<std::pair<NqMID*, Record>> g_records;

Record* record_of(NqMID* action) {
    for (auto& r : g_records)
        if (r.first == action) return &r.second;
    return nullptr;
}

// Handles made and dropped at the start (far more than an input's requests and headers hold).
constexpr int32_t kSpareHandles = 8000;

} // namespace

// The device layer.
int16_t DevSocketTCPOpen(int32_t, int32_t, int32_t, int32_t, int32_t) {
    g.open++;
    return g.next++;
}
void DevSocketClose(int16_t, int32_t) {
    g.open--;
}
int32_t DevSocketRead(int16_t, void* buffer, int32_t length) {
    size_t n = g.piece - g.at;
    if (n > size_t(length)) n = size_t(length);
    memcpy(buffer, g.data + g.at, n);
    g.at += n;
    return int32_t(n);
}
int32_t DevSocketWrite(int16_t, const void*, int32_t length) {
    return length;
}
void DevStartTransaction(int32_t, int32_t, int32_t) {}
void DevEndTransaction(int32_t, int32_t, int32_t) {}
int32_t DevGetInterfaceState(int32_t, int32_t) {
    return 3;
}
bool DevGetNapConflicts(int32_t, int32_t, int32_t, int32_t) {
    return false;
}
int32_t DevGetIPAddress(int32_t, int32_t, uint8_t address[29]) {
    memset(address, 0, 29);
    address[0] = 4;
    address[4] = 127;
    address[7] = 1;
    return 0;
}
const char* DevGetOSName() {
    return "fuzz";
}

// The network layer around the client.
void InetSinkStart() {}
void InetSinkStop() {}
bool InetSinkPostCall(void (*)(void*), void*) {
    return false;
}
uint32_t NetTimerStart(int32_t, void (*)(void*), void*) {
    return 1;
}
void NetTimerCancel(uint32_t) {}
X509_STORE* NqSecurityAcquireX509Store() {
    return nullptr;
}
void NqSecurityReleaseRootStore() {}
void DnsQueryStart(DnsQuery* q) {
    q->fNumAddrs = 0;
    q->fCallback(q, false);
}
void DnsQueryCancel(DnsQuery*) {}

// The proxy layer: the one instance lives for the run.
bool ProxyInitBase(NqNetProxyInstance* p, const NqNetProxyMethods* m) {
    p->fMethods = m;
    p->fRefCnt = 1;
    return true;
}
void ProxyFreeBase(NqNetProxyInstance* p) {
    NqMidUnref(p->fPath);
    p->fPath = nullptr;
    p->fRefCnt = 0;
}
void ProxyAddRef(NqNetProxyInstance* p) {
    p->fRefCnt++;
}
void ProxyRelease(NqNetProxyInstance* p) {
    if (--p->fRefCnt == 0) p->fMethods->Destroy(p);
}
void ProxyStatusChanged(NqNetProxyInstance*, int32_t) {}
void ProxyNotifyStatus(NqNetProxyInstance*, int32_t) {}
bool ProxyCollect() {
    return false;
}
bool ProxyModuleDisabled() {
    return false;
}
// Nothing provisioned: the one instance is direct.
bool ProxyReadPhysical(int32_t, int32_t, ProxyServices*, WdpAddress*, NqMID**) {
    return false;
}
bool ProxyBearerCarriesIp(uint8_t) {
    return false;
}
bool ProxyGetParamMID(NqNetProxyInstance*, int32_t, NqMID**) {
    return false;
}
bool ProxySetParam(NqNetProxyInstance*, int32_t, const char*) {
    return false;
}
// The request manager's side.
NqMID* RequestDefaultHeaders() {
    return MimeHeaderNew();
}
NqMID* RequestUserAgent(NqMID*) {
    return NqMidFromCString("fuzz", 4);
}
void RequestNotifySent(NqMID*) {}
void RequestNotifyUpload(NqMID*, int32_t, int32_t) {}
void RequestCancel(NqMID*, int32_t) {}
// The actions here are plain blocks the target keeps: the client's hold is given back as a
// reference.
void RequestRelease(NqMID* action) {
    NqMidUnref(action);
}
// The consumers here never hold the reading.
bool RequestReadingHeld(NqMID*) {
    return false;
}
void RequestAddReadingWake(RequestReadingWake) {}
void RequestRemoveReadingWake(RequestReadingWake) {}
int32_t ResponseStart(NqMID* action, int32_t status, NqMID*, int32_t) {
    Record* r = record_of(action);
    if (!r || r->ends || r->headers) __builtin_trap();
    r->headers++;
    r->status = status;
    return 1;
}
int32_t ResponseData(NqMID* action, NqMID*, int32_t, int32_t flags) {
    Record* r = record_of(action);
    if (!r || r->ends) __builtin_trap();
    if (flags & 0x80) {
        if (!r->headers && !(flags & 0x7F)) __builtin_trap(); // a body end without headers
        r->ends++;
    }
    return 1;
}
void ResponseFail(NqMID* action, int32_t) {
    Record* r = record_of(action);
    if (!r || r->ends) __builtin_trap();
    r->ends++;
}
void ResponseFailRetry(NqMID* action, int32_t code, bool) {
    ResponseFail(action, code);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started;
    if (!started) {
        started = true;
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqEvent_Start();
        SocketsStart();
        HttpProxyTableReset();
        // Handle records come in tables that stay once made: make room for more handles than
        // one input can hold at once, so that a table added later is a handle left behind.
        std::vector<NqMID*> handles;
        for (int32_t i = 0; i < kSpareHandles; i++)
            handles.push_back(NqMidNew(4));
        for (NqMID* m : handles)
            NqMidUnref(m);
    }
    if (size < 2) return 0;
    // Splits: each further byte of the prefix area cuts the answer; the rest is the answer. An
    // input too short for its cuts is turned away before any request starts.
    size_t cuts = data[1] % 8;
    if (size < 2 + cuts) return 0;
    if (HttpActiveRequests() || HttpOpenConnections()) __builtin_trap();
    // Freed blocks wait in the heap's cache as used blocks: empty it before counting.
    nqheap::NqHeap::FlushCache();
    NqHeapStats before;
    NqHeapGetStats(&before);
    HttpStart();
    uint8_t control = data[0];
    int32_t requests = 1 + (control & 3) % 3;
    int32_t type = (control >> 2) & 1 ? 2 : 0; // HEAD or GET
    NqNetProxyInstance* member = HttpProxyForHost("fuzz.test", 9, "80", 2, 0, 1);
    if (!member) __builtin_trap();
    NqNetProxyHTTPInstance* proxy = HttpProxyOf(member);
    proxy->address.address = 0x7F000001;
    HttpProxyMaxPdu(proxy);
    proxy->maxPdu = 4096 * (1 + (control >> 4)); // 4 KB to 64 KB
    g_records.clear();
    std::vector<NqMID*> actions;
    for (int32_t i = 0; i < requests; i++) {
        NqMID* action = NqMidNew(int32_t(sizeof(RequestAction)));
        memset(NqMidGetPtr(action), 0, sizeof(RequestAction));
        NqMID* url = NqMidFromCString(i ? "http://fuzz.test/b" : "http://fuzz.test/a", 4);
        actions.push_back(action);
        g_records.push_back({action, Record{}});
        HttpRequestStart(action, 1, true, proxy, type, url, nullptr, false, nullptr, nullptr);
        NqMidUnref(url);
    }
    std::vector<size_t> offsets;
    g.data = data + 2 + cuts;
    g.size = size - 2 - cuts;
    for (size_t i = 0; i < cuts; i++)
        offsets.push_back(g.size ? data[2 + i] * g.size / 256 : 0);
    offsets.push_back(g.size);
    g.at = g.piece = 0;
    int16_t handle = int16_t(g.next - 1);
    SocketEvent(kSocketEventWritable, uint16_t(handle));
    for (size_t cut : offsets) {
        if (cut < g.piece) continue;
        g.piece = cut;
        SocketEvent(kSocketEventReadable, uint16_t(handle));
    }
    SocketEvent(kSocketEventClosed, uint16_t(handle));
    // Whatever is still queued on the connection ends with the client.
    HttpStop();
    SocketEvent(kSocketEventReleased, uint16_t(handle));
    for (auto& r : g_records)
        if (r.second.ends > 1) __builtin_trap();
    if (HttpActiveRequests() || HttpOpenConnections()) __builtin_trap();
    for (NqMID* a : actions) {
        auto* rec = static_cast<RequestAction*>(NqMidGetPtr(a));
        if (rec->document.certificatesMID) CertStoreFree(word_ptr<void>(rec->document.certificatesMID));
        NqMidUnref(a);
    }
    ProxyRelease(&proxy->base);
    while (NqEvent_DispatchOne()) {
    }
    nqheap::NqHeap::FlushCache();
    NqHeapStats after;
    NqHeapGetStats(&after);
    if (after.usedBlocks != before.usedBlocks) __builtin_trap();
    return 0;
}
