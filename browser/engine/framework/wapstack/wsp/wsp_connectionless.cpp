// Connectionless WSP requests.
#include <openssl/rand.h>

#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_client.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

bool g_seeded;
uint8_t g_id;

uint8_t next_id() {
    if (!g_seeded) {
        g_seeded = true;
        if (RAND_bytes(&g_id, 1) != 1) g_id = uint8_t(DevGetMilliseconds());
    }
    return ++g_id;
}

struct Part {
    const uint8_t* data;
    int32_t length;
};

// type, the uintvars, the parts; behind a transaction id and the lower layers' head room.
uint16_t send(WapLayer* layer, uint8_t type, const uint32_t* counts, int32_t countCount,
              const Part* parts, int32_t partCount, WspHandle* out) {
    int64_t size = 2;
    uint8_t vars[2][5];
    int32_t varLength[2] = {};
    for (int32_t i = 0; i < countCount; i++) {
        varLength[i] = UintvarEncode(counts[i], vars[i], 5);
        size += varLength[i];
    }
    for (int32_t i = 0; i < partCount; i++) {
        if (parts[i].length < 0 || (parts[i].length && !parts[i].data)) return kWspPduTooLarge;
        size += parts[i].length;
    }
    int32_t room = WapStackHeaderLen(layer);
    if (size + room + kWNetSpare > 0xFFFF) return kWspPduTooLarge;
    WNetBufH buf = WNetTryAlloc(room, int32_t(size));
    if (!buf) return kWspPduTooLarge;
    TWNetBuf* b = WNetLock(buf);
    uint8_t* p = WNetData(b);
    uint8_t id = next_id();
    *p++ = id;
    *p++ = type;
    for (int32_t i = 0; i < countCount; i++) {
        memcpy(p, vars[i], size_t(varLength[i]));
        p += varLength[i];
    }
    for (int32_t i = 0; i < partCount; i++) {
        if (parts[i].length) memcpy(p, parts[i].data, size_t(parts[i].length));
        p += parts[i].length;
    }
    b->actualDataLen = uint16_t(size);
    WNetUnlock(buf);
    if (out) *out = WspHandle{0xFFFF, id};
    return WapStackSendDown(layer, buf);
}

} // namespace

uint16_t WspUnitGetReq(WapLayer* layer, uint8_t type, const char* uri, int32_t uriLength,
                       const uint8_t* headers, int32_t headersLength, WspHandle* out) {
    if (type < 0x40 || type > 0x5F) return kWspMethodOutOfRange;
    const uint32_t counts[1] = {uint32_t(uriLength)};
    const Part parts[2] = {{reinterpret_cast<const uint8_t*>(uri), uriLength},
                           {headers, headersLength}};
    return send(layer, type, counts, 1, parts, 2, out);
}

uint16_t WspUnitPostReq(WapLayer* layer, uint8_t type, const char* uri, int32_t uriLength,
                        const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength, NqMID* data,
                        WspHandle* out) {
    if (type < 0x60 || type > 0x7F) return kWspMethodOutOfRange;
    int32_t dataLength = NqMidGetSize(data);
    const uint8_t* body = dataLength ? static_cast<const uint8_t*>(NqMidLock(data)) : nullptr;
    const uint32_t counts[2] = {uint32_t(uriLength), uint32_t(contentTypeLength + headersLength)};
    const Part parts[4] = {{reinterpret_cast<const uint8_t*>(uri), uriLength},
                           {contentType, contentTypeLength},
                           {headers, headersLength},
                           {body, dataLength}};
    uint16_t r = send(layer, type, counts, 2, parts, 4, out);
    if (body) NqMidUnlock(data);
    return r;
}
