// WTP input of any bytes into a layer with open transactions: three requests of the handset (one
// Invoke, one in three packets, a streamed one in groups of two packets whose later groups go
// as the earlier are acknowledged; TIDs 0x0101-0x0103) wait while the input, a run of
// datagrams (length byte, bytes), arrives from the server: Results, segments in any order,
// Acks, Negative Acks, Aborts, server invokes. Whatever comes, every buffer and transaction is
// given back once the layer aborts what is left (the streamed body's reference too), and nothing
// is sent past its buffer.
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

using nq_fuzz::check;

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(0);
}

uint16_t sent(WapLayer*, WNetBufH buf) {
    TWNetBuf* b = WNetDeref(buf);
    check(b && b->dataOffset + b->actualDataLen <= b->totalBufLen);
    WNetFree(buf);
    return kWapSuccess;
}

uint16_t no_header(WapLayer*) {
    return 0;
}

void free_result(void*, uint16_t h, WNetBufH buf, int32_t position, int32_t) {
    check(h < CMaxPendingTxns && position >= 0 && position <= 3);
    WNetFree(buf);
}

void free_invoke(void*, uint16_t, int32_t tclass, WNetBufH buf, int32_t, int32_t) {
    check(tclass == 0 || tclass == 1);
    WNetFree(buf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    WapLayer below{};
    below.m_SendUnitData = sent;
    below.m_GetHeaderLen = no_header;
    static WtpLayer wtp;
    wtp.layer.dgramscb = &below;
    WtpConfig config{};
    memcpy(&config, WapStackConfigFind(CBearer_GSM_GPRS)->wtp, sizeof config);
    const WtpUpOps ops{nullptr, free_result, nullptr, free_invoke, nullptr};
    WtpInit(&wtp, &config, CNonSecureWapStack, &ops, nullptr);
    wtp.tids.counter = 0x0100;
    uint16_t handle = 0;
    WtpInvokeReq(&wtp, true, WNetFromBytes(8, "GET", 3), 2, &handle);
    std::string big(3000, 'x');
    WtpInvokeReq(&wtp, true, WNetFromBytes(8, big.data(), int32_t(big.size())), 2, &handle);
    WtpSetGroupSize(&wtp, false, 3);
    NqMID* body = NqMidNew(6000);
    memset(NqMidGetPtr(body), 'b', 6000);
    WtpInvokeStreamReq(&wtp, true, WNetFromBytes(8, "POST", 4), body, 2, 0, &handle);
    size_t at = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        wtp.layer.m_UnitdataArrived(&wtp.layer, nullptr, WNetFromBytes(0, data + at, int32_t(n)));
        at += n;
        // The final Acks, with the datagram's own bytes as Info (of any length, none past 255)
        // and the Error TPIs of whatever the peer sent that could not be read.
        for (uint16_t h = 0; h < CMaxPendingTxns; h++) {
            WtpResultRes(&wtp, h, data + at - n, int32_t(n));
            WtpInvokeRes(&wtp, h, data + at - n, int32_t(n));
        }
    }
    WtpAbortAll(&wtp, 234, true);
    check(WtpBusyCount(&wtp) == 0);
    check(WNetLiveCount() == 0);
    check(NqMidGetRefs(body) == 1);
    NqMidUnref(body);
    return 0;
}
