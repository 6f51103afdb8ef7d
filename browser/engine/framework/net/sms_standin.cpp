// Stand-in for the suite's SMS layer until it exists: an open flag, a log of received messages
// and a queue of send requests whose fragments go to the device one at a time.
#include <cstring>

#include "browser/engine/framework/net/nq_sms.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

constexpr int32_t kMostFragments = 8;
constexpr int32_t kMostRequests = 4;

struct Request {
    int32_t kind;
    int32_t count;
    int32_t next; // the fragment with the device
    const uint8_t* data[kMostFragments];
    int32_t length[kMostFragments];
};

bool g_open;
NqSMSStandinLog g_log;
Request g_requests[kMostRequests]; // oldest first
int32_t g_count;

void send_current() {
    if (!g_count) return;
    Request& r = g_requests[0];
    DevSMSSend(r.kind, r.data[r.next], r.length[r.next]);
}

void drop_oldest() {
    memmove(&g_requests[0], &g_requests[1], sizeof(Request) * size_t(g_count - 1));
    g_count--;
    g_log.pending = uint32_t(g_count);
}

} // namespace

uint16_t NqSMSOpen() {
    g_open = true;
    return 255;
}

void NqSMSClose() {
    g_open = false;
    g_count = 0;
    g_log.pending = 0;
}

int32_t NqSMSReceive(int32_t kind, const uint8_t* data, int32_t length, int32_t value) {
    if (!g_open) return 1;
    g_log.received++;
    g_log.lastKind = kind;
    g_log.lastLength = length;
    g_log.lastValue = value;
    memset(g_log.lastData, 0, sizeof g_log.lastData);
    if (data && length > 0)
        memcpy(g_log.lastData, data,
               size_t(length) < sizeof g_log.lastData ? size_t(length) : sizeof g_log.lastData);
    return 0;
}

bool NqSMSSendMessage(int32_t kind, const uint8_t* const* fragments, const int32_t* lengths,
                      int32_t count) {
    if (!g_open || count < 1 || count > kMostFragments || g_count == kMostRequests) return false;
    Request& r = g_requests[g_count++];
    r.kind = kind;
    r.count = count;
    r.next = 0;
    for (int32_t i = 0; i < count; i++) {
        r.data[i] = fragments[i];
        r.length[i] = lengths[i];
    }
    g_log.pending = uint32_t(g_count);
    if (g_count == 1) send_current();
    return true;
}

void NqSMSSendComplete(int32_t status) {
    if (!g_count) return;
    Request& r = g_requests[0];
    if (status != 0) {
        g_log.failures++;
        drop_oldest();
        send_current();
        return;
    }
    g_log.fragmentsSent++;
    if (++r.next < r.count) {
        send_current();
        return;
    }
    g_log.messagesSent++;
    drop_oldest();
    send_current();
}

const NqSMSStandinLog* nq_sms_standin_log() {
    return &g_log;
}
