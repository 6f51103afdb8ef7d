// The initiator's transaction identifiers and its send limit.
#include <openssl/rand.h>

#include "browser/engine/framework/wapstack/wtp/wtp_pdu.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/devlayer.h"

void WtpTidInit(WtpTidCounter* c) {
    uint16_t random = 0;
    if (RAND_bytes(reinterpret_cast<uint8_t*>(&random), sizeof random) != 1) random = 0;
    c->counter = uint16_t((DevGetMilliseconds() ^ random) & 0x3FFF);
    c->tidNewPending = false;
}

uint16_t WtpNextTid(WtpTidCounter* c, bool* tidNew) {
    uint32_t next = uint32_t(c->counter) + 1;
    bool wrapped = next >= 0x8000;
    if (wrapped) next = 0;
    c->counter = uint16_t(next);
    if (tidNew) *tidNew = wrapped || c->tidNewPending;
    return c->counter;
}

int32_t WtpSendLimit() {
    int32_t value = 0;
    if (NqConfigGetInt("phone:maxsndbuf", &value) && value > 0) return value;
    char text[16] = {};
    int32_t size = sizeof text - 1;
    if (NqConfigGetStringBuf("phone:maxsndbuf", text, &size)) {
        int32_t v = 0;
        for (const char* p = text; *p >= '0' && *p <= '9' && v < 1000000; p++)
            v = v * 10 + (*p - '0');
        if (v > 0) return v;
    }
    return kWtpDefaultSendLimit;
}
