// NetStart and NetStop: the network services in their order, as tables of steps.
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/event/nq_event.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"

namespace {

NetStepObserver g_observer;
bool g_started;

void wap_buffers() {
    WapBufferCacheCreate(44, 170);
}

// The secure layers' crypto provider is the crypto kit (kits/crypto), whose calls keep no state
// between them: there is nothing to start.
void crypto_start() {}

// The WAP stack with its sink: the stacks, the agent table and the two push agents.
void wap_start() {
    WapSinkStart();
    NetWapStart();
}

// Every agent goes with its stack, then the sink.
void wap_stop() {
    NetWapStop();
    WapSinkStop();
}

// Reassemblies still under way are given up.
void wap_buffers_stop() {
    WapBufCacheStop(WapBufCacheInstance());
}

struct Step {
    const char* name;
    void (*run)();
};

constexpr Step kStart[] = {
    {"NetTimerInit", NetTimerInit},         {"AuthInstallDefault", AuthStoreInit},
    {"NetCryptoStart", crypto_start},       {"WapBufferCacheCreate", wap_buffers},
    {"NetWapStart", wap_start},             {"NetinetStart", NetinetStart},
    {"ProxyModuleStart", ProxyModuleStart}, {"ReqManSinkStart", ReqManSinkStart},
};

constexpr Step kStop[] = {
    {"ReqManSinkStop", ReqManSinkStop},
    {"NetinetStop", NetinetStop},
    {"NetWapStop", wap_stop},
    {"ProxyModuleStop", ProxyModuleStop},
    {"WapBufCacheStop", wap_buffers_stop},
    {"NetTimerStop", NetTimerStop},
    {"NqNetConfigRelease", NqNetConfigRelease},
};

template <int N> void run(const Step (&steps)[N]) {
    for (const Step& s : steps) {
        if (g_observer) g_observer(s.name);
        s.run();
    }
}

} // namespace

void NetSetStepObserver(NetStepObserver observer) {
    g_observer = observer;
}

// The network layer rests on the framework's events: before they run (a services group started
// without the core) it does not start, and its stop then has nothing to stop.
void NetStart() {
    if (g_started || !NqEvent_Started()) return;
    g_started = true;
    run(kStart);
}

// Nothing here waits: a post from another thread meanwhile either reaches its sink or is
// refused once the sink is gone.
void NetStop() {
    if (!g_started) return;
    g_started = false;
    run(kStop);
}
