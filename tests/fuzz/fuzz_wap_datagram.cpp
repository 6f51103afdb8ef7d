// Datagrams into the WAP stack's bottom: the first byte picks the bearer, the local port and the
// source (a session peer or a stranger); the rest is delivered to a push-only stack and a
// connectionless stack, so the connectionless receiver parses Push and Reply PDUs of any
// shape. The same bytes, read as an address block, go through every address conversion. No
// buffer or primitive is left over, and parsed offsets stay inside the datagram.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

using nq_fuzz::check;

void start() {
    nq_fuzz::start_core();
}

int32_t g_length;

void owner(WapStackInstance*, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    if (p->code == kWapPrimClPush || p->code == kWapPrimClReply)
        for (int32_t i = 0; i < 6; i += 2)
            check(p->offsets[i] + p->offsets[i + 1] <= g_length);
    WapPrimitiveFree(primitive);
}

void addresses(const uint8_t* data, size_t size) {
    WdpAddress w{};
    memcpy(&w, data, size < sizeof w ? size : sizeof w);
    GsmAddress g{};
    if (WDP2SmsAddr(&g, &w)) {
        check(strlen(g.digits) < sizeof g.digits);
        WdpAddress back{};
        if (SmsAddr2WDP(w.bearerType, &g, &back)) {
            GsmAddress again{};
            check(WDP2SmsAddr(&again, &back) == 1 && strcmp(again.digits, g.digits) == 0);
        }
    }
    char text[100];
    WdpAddrToText(&w, text, sizeof text);
    check(strlen(text) < sizeof text);
    WdpAddrEqual(&w, &w);
    // The input as the text of a setting: the hexadecimal and dotted readers stay inside it, and
    // what the hexadecimal one reads is exactly its digits and fits the record.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();
    WdpAddress h{};
    int32_t read = WdpAddrDecode(&h, line.c_str());
    check(read >= 0 && size_t(read) <= line.size() && read % 2 == 0);
    check(!read || h.addrLen <= MAX_WDP_ADDR_LEN);
    WdpAddress d{};
    if (WdpAddrFromDotted(&d, line.c_str())) check(d.addrLen == 4 && WdpAddrPort(&d) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    addresses(data, size);
    if (size < 1) return 0;
    WapBufferCacheCreate(44, 170);
    WdpStackStart();
    int32_t count = 0;
    WdpAdapterInstance* list = WdpAdapterList(&count);
    IPv4HostAddress server{{10, 0, 0, 1}, 9200}, stranger{{10, 0, 0, 2}, 9200};
    WdpAddress peer{}, other{};
    IP2WDP(&server, &peer);
    IP2WDP(&stranger, &other);
    WapStackInstance* push = WapStackCreate(&list[0], 2948, nullptr, 0xFFFF, CPushOnlyStack);
    WapStackInstance* pull = WapClStackCreate(&list[0], 8502, &peer, 9200);
    WapStackSetOwner(push, owner, nullptr);
    WapStackSetOwner(pull, owner, nullptr);
    uint8_t pick = data[0];
    g_length = int32_t(size - 1);
    WdpAdapterInstance* wdp = &list[pick % count];
    uint16_t port = pick & 4 ? 2948 : 8502;
    WdpAdapterDeliver(wdp, port, pick & 8 ? &other : &peer,
                      WNetFromBytes(pick & 16 ? 8 : 0, data + 1, g_length), 9200);
    WapClPdu pdu;
    if (WapClPduParse(data + 1, g_length, &pdu)) check(pdu.data + pdu.dataLength == g_length);
    WdpStackStop();
    WapBufCacheStop(WapBufCacheInstance());
    check(WNetLiveCount() == 0);
    check(WapPrimitiveLiveCount() == 0);
    return 0;
}
