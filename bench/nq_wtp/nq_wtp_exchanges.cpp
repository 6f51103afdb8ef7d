// nq_wtp_exchanges, the handset side of bench_nq_wtp: the handset's WAP stack (WDP over the
// host's UDP channel, WTP, the WSP client session) doing what kannel's fakewap does per
// transaction in its connection mode: Connect, Get of one URL with the Reply acknowledged,
// Disconnect, COUNT times in a row against a gateway on 127.0.0.1. Every Reply must be 200 with
// WMLC holding MARK. Prints the number of exchanges and the wall time they took in seconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint16_t kLocalPort = 8502;
constexpr int32_t kGprs = 0; // the host's first device bearer

// What the session reported since the last look: the codes, and the Reply's body pieces.
struct Seen {
    bool connected, disconnected, done, bad;
    std::string body;
};
Seen g_seen;

void owner(WapStackInstance*, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    std::string data;
    if (p->buffer) {
        NqMID* h = word_ptr<NqMID>(p->buffer);
        TWNetBuf* b = WNetLock(h);
        data.assign(reinterpret_cast<const char*>(WNetData(b)), b->actualDataLen);
        WNetUnlock(h);
    }
    switch (p->code) {
    case kWapPrimConnected:
        g_seen.connected = true;
        break;
    case kWapPrimResult:
    case kWapPrimResultFirst:
        // A Reply: status 200 (0x20) and WMLC (0x94) as its content type.
        if (data.size() < 2 || uint8_t(data[1]) != 0x20 || p->offsets[4] > data.size() ||
            uint8_t(data[p->offsets[0]]) != 0x94)
            g_seen.bad = true;
        else
            g_seen.body += data.substr(p->offsets[4]);
        if (p->code == kWapPrimResult) g_seen.done = true;
        break;
    case kWapPrimResultMiddle:
        g_seen.body += data;
        break;
    case kWapPrimResultLast:
        g_seen.body += data;
        g_seen.done = true;
        break;
    case kWapPrimMethodAbort:
    case kWapPrimNoResponse:
        g_seen.bad = true;
        break;
    case kWapPrimDisconnected:
        g_seen.disconnected = true;
        break;
    default:
        break;
    }
    WapPrimitiveFree(primitive);
}

// Reads datagrams (each fetch waits up to two seconds) until flag is set or ten fetches passed.
bool await(const bool& flag) {
    for (int32_t i = 0; i < 10 && !flag && !g_seen.bad; i++)
        WdpAdapterReceive(kGprs, 0, kLocalPort);
    return flag && !g_seen.bad;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One exchange as fakewap makes it; false when any step did not come.
bool exchange(WspClient* wsp, const std::string& url, const char* mark) {
    g_seen = Seen{};
    if (WspConnectReq(wsp, nullptr, nullptr, nullptr, 0) != kWapSuccess) return false;
    if (!await(g_seen.connected)) return false;
    const uint8_t accept[2] = {0x80, 0x94}; // Accept: application/vnd.wap.wmlc
    uint16_t handle = 0xFFFF;
    if (WspMethodGetReq(wsp, 0x40, url.data(), int32_t(url.size()), accept, 2, &handle) !=
        kWapSuccess)
        return false;
    if (!await(g_seen.done)) return false;
    WspMethodResultRes(wsp, handle);
    if (g_seen.body.find(mark) == std::string::npos) return false;
    return WspDisconnectReq(wsp) == kWtpResultOk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
        printf("usage: nq_wtp_exchanges GATEWAY-PORT COUNT URL MARK\n"
               "COUNT times Connect, Get URL (the Reply acknowledged) and Disconnect through the\n"
               "handset's WAP stack against the gateway on 127.0.0.1:GATEWAY-PORT, as kannel's\n"
               "fakewap does in its connection mode; every Reply must be 200 with WMLC holding\n"
               "MARK. Prints \"COUNT exchanges SECONDS s\".\n");
        return 0;
    }
    if (argc != 5) {
        fprintf(stderr, "nq_wtp_exchanges: GATEWAY-PORT COUNT URL MARK (see --help)\n");
        return 2;
    }
    const uint16_t port = uint16_t(atoi(argv[1]));
    const int32_t count = atoi(argv[2]);
    const std::string url = argv[3];
    if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
    NqExceptions_Init();
    NqMemoryManager_Init();
    WapBufferCacheCreate(44, 170);
    WdpStackStart();
    IPv4HostAddress ip{{127, 0, 0, 1}, port};
    WdpAddress gateway{};
    IP2WDP(&ip, &gateway);
    WapStackInstance* si =
        WapStackCreate(WdpAdapterFind(kGprs), kLocalPort, &gateway, port, CNonSecureWapStack);
    int32_t done = 0;
    double start = now();
    if (si) {
        WapStackSetOwner(si, owner, nullptr);
        auto* wsp = static_cast<WspClient*>(si->wsp);
        while (done < count && exchange(wsp, url, argv[4]))
            done++;
    }
    double spent = now() - start;
    if (si) WapStackFree(si);
    WdpStackStop();
    WapBufCacheStop(WapBufCacheInstance());
    NqMemoryManager_Term();
    NqExceptions_Term();
    if (done != count) {
        fprintf(stderr, "nq_wtp_exchanges: exchange %d of %d did not complete\n", int(done + 1),
                int(count));
        return 1;
    }
    printf("%d exchanges %.6f s\n", int(count), spent);
    return 0;
}
