// Stand-in of the network layer's random byte source until it exists: bytes of a linear
// congruential generator seeded from the clock, enough for names that need not be secret.
// Waits for the browser-suite provisioning and bearer services.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/net/nq_random.h"

namespace {
uint32_t g_state;
}

void NqRandomFill(void* buffer, int32_t length) {
    NQ_ASSERT_MSG(buffer != nullptr || length == 0, "buf != nil || bufLen == 0");
    if (!buffer || length <= 0) return;
    if (!g_state) g_state = nq_timeutil_GetMilliseconds() | 1;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < length; i++) {
        g_state = g_state * 1103515245u + 12345u;
        out[i] = uint8_t(g_state >> 24);
    }
}
