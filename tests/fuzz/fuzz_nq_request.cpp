// The request manager driven by random sequences of starts, cancels, releases, completions,
// proxy state changes and the events 6, 82 and 83, over three recording proxies: every action
// ends exactly once (its requester is freed once, its end called at most once), and after the
// stop no action keeps a reference on its proxy.
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/types.h"
#include "tests/support/host_kernel.h"
#include "tests/fuzz/nq_fuzz_suite.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

void EngineStandinLog(const char*, ...) {}

// The engine's resource texts that a compiled deck's "^NNNN" references read (none here).
const char* TVGetResource(int32_t) {
    return "";
}

namespace {

constexpr int kActions = 48;

struct Proxy {
    NqNetProxyInstance base;
    int32_t state;
};
Proxy g_proxies[3];

int32_t p_state(NqNetProxyInstance* p) {
    return reinterpret_cast<Proxy*>(p)->state;
}
uint32_t p_bearer(NqNetProxyInstance* p) {
    return uint32_t(reinterpret_cast<Proxy*>(p) - g_proxies) + 1;
}
int32_t p_int(NqNetProxyInstance*) {
    return 0;
}
int32_t p_route(NqNetProxyInstance*, const char*) {
    return 2;
}
int32_t p_describe(NqNetProxyInstance*, char*, int32_t) {
    return 0;
}
bool p_get(NqNetProxyInstance*, int32_t, void*, int32_t*) {
    return false;
}
bool p_set(NqNetProxyInstance*, int32_t, const char*) {
    return false;
}
bool p_get_mid(NqNetProxyInstance*, int32_t, NqMID**) {
    return false;
}
void p_auth(NqNetProxyInstance*, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
}
bool p_challenge(NqNetProxyInstance*, NqMID*) {
    return true;
}
void p_credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}
void p_none(NqNetProxyInstance*) {}
int32_t p_failed(NqNetProxyInstance*, NqMID*, int32_t) {
    return 0;
}
bool p_accept(NqNetProxyInstance* p, NqMID*) {
    return p_state(p) == kProxyConnected;
}
void p_request(NqNetProxyInstance*, NqMID*) {}
bool p_usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}
void p_destroy(NqNetProxyInstance* p) {
    ProxyFreeBase(p);
}
void p_push(NqNetProxyInstance*, uint32_t, int32_t) {}
int32_t p_conflict(NqNetProxyInstance*, int32_t, int32_t) {
    return 0;
}

const NqNetProxyMethods kMethods = {
    p_state,       p_bearer, p_int,     p_route,   p_int,     p_int,      p_int,
    p_describe,    p_int,    p_get,     p_set,     p_get_mid, p_auth,     p_challenge,
    p_credentials, p_none,   p_none,    p_none,    p_failed,  p_accept,   p_request,
    p_request,     p_usable, p_request, p_destroy, p_push,    p_conflict,
};

NqMID* g_action[kActions];
bool g_held[kActions]; // the harness still holds its reference
int g_freed[kActions];
int g_ended[kActions];
int g_count;

int index_of(NqMID* requester) {
    return *static_cast<uint8_t*>(NqMidGetPtr(requester));
}

void free_requester(NqMID* requester) {
    g_freed[index_of(requester)]++;
    NqMidUnref(requester);
}

int tag(NqMID* action) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    int i = index_of(word_ptr<NqMID>(a->requesterMID));
    NqMidUnlock(action);
    return i;
}

int32_t s_headers(NqMID*, int32_t, NqMID*) {
    return 1;
}
int32_t s_data(NqMID*, NqMID*) {
    return 1;
}
// A released action's stream is the manager's own: its requester is still there.
void s_end(NqMID* action, int32_t) {
    g_ended[tag(action)]++;
}
const RequestStreamTable kStream = {s_headers, s_data, s_end, 0};

void deliver() {
    while (NqEvent_DispatchOne()) {
    }
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(nq_fuzz::kSystemEvents);
    NetTimerInit();
}

void new_action(uint8_t arg) {
    if (g_count >= kActions) return;
    int i = g_count++;
    RequestAction r{};
    r.request.urlMID = ptr_word(NqMidFromCString("http://f.test/", 4));
    uint8_t index = uint8_t(i);
    r.requesterMID = ptr_word(NqMidFromBytes(&index, 1, 4));
    r.requesterFree = fn_word(free_requester);
    r.proxy = ptr_word(&g_proxies[arg % 3].base);
    r.controlFlags = (arg & 4) ? kReqForeground : 0;
    r.stream = (arg & 8) ? ptr_word(&kStream) : 0;
    g_action[i] = RequestStart(&r);
    g_held[i] = g_action[i] != nullptr;
    if (!g_action[i]) __builtin_trap(); // the manager runs
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    ProxyModuleStart();
    for (Proxy& p : g_proxies) {
        ProxyInitBase(&p.base, &kMethods);
        p.state = kProxyConnected;
    }
    ReqManSinkStart();
    g_count = 0;
    memset(g_freed, 0, sizeof g_freed);
    memset(g_ended, 0, sizeof g_ended);
    for (size_t at = 0; at + 2 <= size; at += 2) {
        uint8_t op = data[at] % 8, arg = data[at + 1];
        int i = g_count ? arg % g_count : -1;
        switch (op) {
        case 0:
            new_action(arg);
            break;
        case 1:
            if (i >= 0 && g_held[i]) RequestCancel(g_action[i], arg & 0x80);
            break;
        case 2:
            if (i >= 0 && g_held[i]) {
                g_held[i] = false;
                RequestRelease(g_action[i]);
            }
            break;
        case 3: {
            Proxy& p = g_proxies[arg % 3];
            p.state = (arg >> 2) % 6;
            ProxyStatusChanged(&p.base, p.state);
            break;
        }
        case 4:
            ReqManPostEvent((arg & 1) ? 82 : 6, nullptr);
            break;
        case 5:
            ReqManPostEvent(83, nullptr); // a destroy event without an action
            break;
        case 6:
            if (NqMID* running = RequestRunningFirst()) {
                RequestFinished(running, RequestGetProxy(running));
                RequestRelease(running);
            }
            break;
        default:
            deliver();
            break;
        }
    }
    deliver();
    for (int i = 0; i < g_count; i++)
        if (g_held[i]) {
            g_held[i] = false;
            RequestRelease(g_action[i]);
        }
    deliver(); // the destroy events posted so far reach the sink before it goes
    ReqManSinkStop();
    deliver();
    for (int i = 0; i < g_count; i++)
        if (g_freed[i] != 1 || g_ended[i] > 1) __builtin_trap();
    for (Proxy& p : g_proxies)
        if (ProxyGetRefCount(&p.base) != 1) __builtin_trap();
    ProxyModuleStop();
    return 0;
}
