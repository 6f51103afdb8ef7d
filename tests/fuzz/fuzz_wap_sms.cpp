// WDP over SMS on arbitrary user data: the input is a run of messages (length byte, bytes),
// each handed to the SMS adapter from one of two senders (the length byte's top bit), to a
// push-only stack on 2948 and a connectionless stack on 9200. Whatever the headers, "//WD"
// text, WCMP elements and segments say, every buffer and primitive is given back once the
// stack stops, and a delivered datagram never exceeds what its segments could carry.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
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

void owner(WapStackInstance*, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    if (p->buffer) {
        TWNetBuf* b = WNetDeref(word_ptr<NqMID>(p->buffer));
        // 255 segments of at most 133 bytes.
        check(b && b->actualDataLen <= 255 * 133);
    }
    WapPrimitiveFree(primitive);
}

WdpAddress sender(const char* digits) {
    GsmAddress g{};
    g.typeOfNumber = 1;
    g.numberingPlan = 1;
    strcpy(g.digits, digits);
    WdpAddress w{};
    SmsAddr2WDP(CBearer_GSM_SMS, &g, &w);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    WapBufferCacheCreate(44, 170);
    WdpStackStart();
    int32_t count = 0;
    WdpAdapterInstance* list = WdpAdapterList(&count);
    WdpAdapterInstance* sms = &list[2];
    WdpAddress a = sender("4915550199"), b = sender("12345");
    WdpAddrSetPort(&b, 9200);
    WapStackInstance* push = WapStackCreate(sms, 2948, nullptr, 0xFFFF, CPushOnlyStack);
    WapStackInstance* pull = WapClStackCreate(sms, 9200, &b, 9200);
    WapStackSetOwner(push, owner, nullptr);
    WapStackSetOwner(pull, owner, nullptr);
    size_t at = 0;
    while (at < size) {
        uint8_t head = data[at++];
        size_t n = head & 0x7F;
        if (n > size - at) n = size - at;
        WdpAdapterArrived(sms, 0, head & 0x80 ? &b : &a, WNetFromBytes(0, data + at, int32_t(n)),
                          0);
        at += n;
    }
    WdpStackStop();
    WapBufCacheStop(WapBufCacheInstance());
    check(WNetLiveCount() == 0);
    check(WapPrimitiveLiveCount() == 0);
    check(WapStackCount() == 0);
    return 0;
}
