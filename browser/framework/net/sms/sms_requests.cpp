// The SMS service's device requests: a queue of {done, kind, id} under its own lock. Every
// request goes to the device when made; the device ends them oldest first. Owners are called
// after the lock is left, so a done function may make or cancel requests.
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

struct Request {
    NqSMSRequestDoneFn done;
    uint16_t kind;
    uint32_t id;
};

NqCriticalSection g_lock;
Request* g_requests;
int32_t g_count, g_room;

struct Lock {
    Lock() { g_lock.enter(); }
    ~Lock() { g_lock.leave(); }
};

bool append(const Request& r) {
    if (g_count == g_room) {
        int32_t grown = g_room ? g_room * 2 : 4;
        auto* p = static_cast<Request*>(realloc(g_requests, sizeof(Request) * size_t(grown)));
        if (!p) return false;
        g_requests = p;
        g_room = grown;
    }
    g_requests[g_count++] = r;
    return true;
}

void remove_at(int32_t i) {
    memmove(g_requests + i, g_requests + i + 1, sizeof(Request) * size_t(g_count - i - 1));
    g_count--;
}

// The oldest request, taken off the queue; false when there is none.
bool take_head(Request* out) {
    Lock l;
    if (!g_count) return false;
    *out = g_requests[0];
    remove_at(0);
    return true;
}

} // namespace

bool NqSMSRequest(uint32_t id, uint16_t kind, uint32_t value, uint8_t option1, uint8_t option2,
                  const uint8_t* address, int32_t addressLength, NqSMSRequestDoneFn done) {
    {
        Lock l;
        if (!append(Request{done, kind, id})) return false;
    }
    if (kind == 1 && value != 0) {
        NqSMSAddress decoded{};
        if (!address || NqSMSAddressDecode(address, addressLength, &decoded) <= 0)
            decoded = NqSMSAddress{};
        DevSMSRequestAddress(value, option1, option2, decoded.type, decoded.plan, decoded.addrval);
    } else {
        DevSMSRequest(id, kind);
    }
    return true;
}

bool NqSMSRequestCancel(uint32_t id, uint16_t kind) {
    Lock l;
    for (int32_t i = 1; i < g_count; i++) {
        if (g_requests[i].id == id && g_requests[i].kind == kind) {
            remove_at(i);
            return true;
        }
    }
    return false;
}

void NqSMSRequestDone(bool success) {
    Request r;
    if (!take_head(&r)) return;
    if (r.done) r.done(r.id, r.kind, success ? kSMSRequestSucceeded : kSMSRequestFailed);
}

void NqSMSRequestStep(bool retry) {
    if (retry) {
        uint32_t id;
        uint16_t kind;
        {
            Lock l;
            if (!g_count) return;
            id = g_requests[0].id, kind = g_requests[0].kind;
        }
        DevSMSRequest(id, kind);
        return;
    }
    Request r;
    if (!take_head(&r)) return;
    if (r.done) r.done(r.id, r.kind, kSMSRequestGivenUp);
}

void NqSMSRequestsClear() {
    Lock l;
    free(g_requests);
    g_requests = nullptr;
    g_count = g_room = 0;
}

int32_t NqSMSRequestCount() {
    Lock l;
    return g_count;
}
