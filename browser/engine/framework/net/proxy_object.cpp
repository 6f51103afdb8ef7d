// The common part of every proxy object: references with the delayed destruction, status
// listeners, the walk over all proxies and the module's flags.
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"

#include <cstdio>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"

void ReqManProxiesDisabled();
void ReqManProxiesEnabled(bool configured);

namespace {

// The fixed tables of the kinds together: 25 group, 25 HTTP, 10 WSP and 5 access-point proxies.
constexpr int32_t kMostProxies = 65;
NqNetProxyInstance* gProxies[kMostProxies];
int32_t gProxyCount;
bool gStopping;
bool gDisabled;
bool gConfigured;

NqMutex& module_mutex() {
    static NqMutex mutex;
    return mutex;
}

class Locked {
  public:
    Locked() { module_mutex().lock(); }
    ~Locked() { module_mutex().unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void destroy_now(NqNetProxyInstance* proxy) {
    if (proxy->fDestroyTimer) NetTimerCancel(proxy->fDestroyTimer);
    proxy->fDestroyTimer = 0;
    proxy->fMethods->Destroy(proxy);
    proxy->fRefCnt = 0;
}

void destroy_expired(void* data) {
    Locked locked;
    auto* proxy = static_cast<NqNetProxyInstance*>(data);
    for (int32_t i = 0; i < gProxyCount; i++)
        if (gProxies[i] == proxy && proxy->fDestroyTimer) {
            proxy->fDestroyTimer = 0; // fired: nothing to cancel
            ProxyNotifyStatus(proxy, kProxyNotUsable);
            destroy_now(proxy);
            return;
        }
}

bool key_exists(const char* key) {
    return NqConfigGetType(key) != 4;
}

bool config_present() {
    return key_exists("browser:pxlogical..0.proxy-id") || key_exists("phone:napdef..0.napid");
}

// A copy of the live proxies, each referenced, so that a walk may destroy or release them.
int32_t snapshot(NqNetProxyInstance** out) {
    for (int32_t i = 0; i < gProxyCount; i++)
        out[i] = gProxies[i];
    return gProxyCount;
}

bool still_live(NqNetProxyInstance* proxy) {
    for (int32_t i = 0; i < gProxyCount; i++)
        if (gProxies[i] == proxy) return true;
    return false;
}

NqMID* param_mid(NqNetProxyInstance* proxy, int32_t index) {
    NqMID* value = nullptr;
    if (proxy && proxy->fMethods->GetParamMID &&
        proxy->fMethods->GetParamMID(proxy, index, &value) && value)
        return value;
    return nullptr;
}

NqMID* config_mid(const char* key) {
    NqMID* value = nullptr;
    if (NqConfigGetStringMID(key, &value) && value) {
        if (NqMidGetSize(value) > 1) return value;
        NqMidUnref(value);
    }
    return nullptr;
}

const char* const gParamNames[kProxyParamCount] = {
    "homepage.url", nullptr, nullptr, "username", "auth.password", "autosia", "proxy-id",
    nullptr,        nullptr, nullptr, "name",     nullptr,         nullptr,   nullptr,
};

// "PATH.NAME" of a named index into key (128 bytes); false without a name or a path.
bool param_key(NqNetProxyInstance* proxy, int32_t index, char* key, int32_t size) {
    if (!NQ_CHECK_MSG(index >= 0 && index < kProxyParamCount,
                      "param < NQ_ARRAY_COUNT(gParamNames)"))
        return false;
    const char* name = gParamNames[index];
    if (!name || !proxy->fPath) return false;
    const char* path = static_cast<const char*>(NqMidGetPtr(proxy->fPath));
    int32_t n = snprintf(key, size_t(size), "%s.%s", path, name);
    return NQ_CHECK_MSG(n >= 0 && n < size, "pathlen <= sizeof(path)");
}

bool has_criteria(NqNetProxyInstance* proxy) {
    return (proxy->fKind == 1 || proxy->fKind == 2) && proxy->fCriteria;
}

} // namespace

bool ProxyGetParam(NqNetProxyInstance* proxy, int32_t index, void* buffer, int32_t* length) {
    if (!proxy || !length) return false;
    Locked locked;
    if (index == 9) {
        if (!has_criteria(proxy)) return false;
        int32_t size = NqMidGetSize(proxy->fCriteria);
        int32_t n = size < *length ? size : *length;
        if (buffer && n > 0) NqMidRead(proxy->fCriteria, 0, n, buffer);
        *length = size;
        return true;
    }
    char key[128];
    if (!param_key(proxy, index, key, sizeof key)) return false;
    return NqConfigGetStringBuf(key, static_cast<char*>(buffer), length);
}

bool ProxySetParam(NqNetProxyInstance* proxy, int32_t index, const char* text) {
    if (!proxy || !text) return false;
    Locked locked;
    char key[128];
    return param_key(proxy, index, key, sizeof key) && NqConfigSetString(key, text);
}

bool ProxyGetParamMID(NqNetProxyInstance* proxy, int32_t index, NqMID** value) {
    if (!proxy || !value) return false;
    Locked locked;
    *value = nullptr;
    if (index == 9) {
        if (!has_criteria(proxy)) return false;
        *value = NqMidFromBytes(NqMidGetPtr(proxy->fCriteria), NqMidGetSize(proxy->fCriteria), 4);
        return true;
    }
    char key[128];
    return param_key(proxy, index, key, sizeof key) && NqConfigGetStringMID(key, value);
}

void ProxyModuleLock() {
    module_mutex().lock();
}

void ProxyModuleUnlock() {
    module_mutex().unlock();
}

bool ProxyInitBase(NqNetProxyInstance* proxy, const NqNetProxyMethods* methods) {
    Locked locked;
    if (!NQ_CHECK(proxy && methods) || gProxyCount >= kMostProxies) return false;
    *proxy = NqNetProxyInstance{};
    proxy->fMethods = methods;
    proxy->fRefCnt = 1;
    gProxies[gProxyCount++] = proxy;
    return true;
}

void ProxyFreeBase(NqNetProxyInstance* proxy) {
    Locked locked;
    NqMidUnref(proxy->fPath);
    NqMidUnref(proxy->fCriteria);
    NqMidUnref(proxy->fCallbacks);
    proxy->fPath = proxy->fCriteria = proxy->fCallbacks = nullptr;
    proxy->fRefCnt = 0;
    for (int32_t i = 0; i < gProxyCount; i++)
        if (gProxies[i] == proxy) {
            for (int32_t j = i + 1; j < gProxyCount; j++)
                gProxies[j - 1] = gProxies[j];
            gProxyCount--;
            break;
        }
}

void ProxyAddRef(NqNetProxyInstance* proxy) {
    if (!proxy) return;
    Locked locked;
    NQ_ASSERT_MSG(proxy->fRefCnt != 0, "iproxy->fRefCnt != 0");
    if (proxy->fDestroyTimer) {
        // The reference the timer held is the caller's now.
        NetTimerCancel(proxy->fDestroyTimer);
        proxy->fDestroyTimer = 0;
    } else {
        proxy->fRefCnt++;
    }
}

void ProxyRelease(NqNetProxyInstance* proxy) {
    if (!proxy) return;
    Locked locked;
    if (proxy->fRefCnt == 1) {
        if (proxy->fDestroyTimer || gStopping) {
            ProxyNotifyStatus(proxy, kProxyNotUsable);
            destroy_now(proxy);
            return;
        }
        proxy->fDestroyTimer = NetTimerStart(kProxyDestroyDelay, destroy_expired, proxy);
        if (!proxy->fDestroyTimer) { // no network timer: nothing would end the wait
            ProxyNotifyStatus(proxy, kProxyNotUsable);
            destroy_now(proxy);
        }
        return;
    }
    if (!NQ_CHECK_MSG(proxy->fRefCnt != 0, "iproxy->fRefCnt != 0")) return;
    proxy->fRefCnt--;
}

int32_t ProxyGetRefCount(NqNetProxyInstance* proxy) {
    return proxy ? proxy->fRefCnt : 0;
}

void ProxyTouch(NqNetProxyInstance* proxy) {
    if (!proxy) return;
    Locked locked;
}

void ProxyAddStatusCallback(NqNetProxyInstance* proxy, ProxyStatusProc proc, void* data) {
    if (!proxy || !proc) return;
    Locked locked;
    const int32_t rec = int32_t(sizeof(StatusCallbackRec));
    int32_t size = 0;
    if (!proxy->fCallbacks) {
        proxy->fCallbacks = NqMidNew(rec);
    } else {
        size = NqMidGetSize(proxy->fCallbacks);
        if (!NqMidResizeEx(proxy->fCallbacks, size + rec, 4)) return;
    }
    auto* recs = static_cast<StatusCallbackRec*>(NqMidLock(proxy->fCallbacks));
    recs[size / rec] = StatusCallbackRec{proc, data};
    NqMidUnlock(proxy->fCallbacks);
    proc(proxy, proxy->fMethods->GetState(proxy), data);
}

bool ProxyRemoveStatusCallback(NqNetProxyInstance* proxy, ProxyStatusProc proc, void* data) {
    if (!proxy || !proxy->fCallbacks) return false;
    Locked locked;
    const int32_t rec = int32_t(sizeof(StatusCallbackRec));
    NqMID* array = proxy->fCallbacks;
    NQ_ASSERT_MSG(NqMidGetLocks(array) <= 1, "NqMidGetLocks(iproxy->fCallbacks) <= 1");
    int32_t count = NqMidGetSize(array) / rec;
    auto* recs = static_cast<StatusCallbackRec*>(NqMidLock(array));
    int32_t found = -1;
    for (int32_t i = 0; i < count && found < 0; i++)
        if (recs[i].fProc == proc && recs[i].fData == data) found = i;
    if (found >= 0)
        for (int32_t i = found + 1; i < count; i++)
            recs[i - 1] = recs[i];
    bool walked = NqMidGetLocks(array) > 1; // a notification walks the array now
    NqMidUnlock(array);
    if (found < 0) return false;
    // A walk in progress keeps the block: it is cut (or freed after the walk).
    if (count == 1 && !walked) {
        NqMidUnref(array);
        proxy->fCallbacks = nullptr;
    } else if (walked) {
        NqMidResizeLockedEx(array, (count - 1) * rec, 4);
    } else {
        NqMidResizeEx(array, (count - 1) * rec, 4);
    }
    return true;
}

void ProxyNotifyStatus(NqNetProxyInstance* proxy, int32_t state) {
    if (!proxy) return;
    Locked locked;
    NqMID* array = proxy->fCallbacks;
    if (!array) return;
    const int32_t rec = int32_t(sizeof(StatusCallbackRec));
    NQ_ASSERT_MSG(NqMidGetSize(array) % rec == 0,
                  "(NqMidGetSize(iproxy->fCallbacks) % sizeof(StatusCallbackRec)) == 0");
    NqMidLock(array);
    // From the last to the first; a record removed meanwhile shifts the later ones down, so
    // the index is checked against the current count before every call.
    for (int32_t i = NqMidGetSize(array) / rec - 1; i >= 0; i--) {
        int32_t count = NqMidGetSize(array) / rec;
        if (i >= count) continue;
        StatusCallbackRec r = static_cast<StatusCallbackRec*>(NqMidGetPtr(array))[i];
        r.fProc(proxy, state, r.fData);
    }
    NqMidUnlock(array);
    if (NqMidGetSize(array) == 0 && proxy->fCallbacks == array) {
        NqMidUnref(array);
        proxy->fCallbacks = nullptr;
    }
}

void ProxyStatusChanged(NqNetProxyInstance* proxy, int32_t state) {
    Locked locked;
    ProxyNotifyStatus(proxy, state);
    if (proxy && !GroupProxyIsGroup(proxy)) GroupProxyNotifyMember(proxy, state);
}

bool ProxyForEach(ProxyForEachProc proc, void* data) {
    Locked locked;
    NqNetProxyInstance* all[kMostProxies];
    int32_t n = snapshot(all);
    for (int32_t i = 0; i < n; i++)
        if (still_live(all[i]) && !proc(all[i], data)) return false;
    return true;
}

bool ProxyCollect() {
    Locked locked;
    NqNetProxyInstance* all[kMostProxies];
    int32_t n = snapshot(all);
    bool any = false;
    for (int32_t i = 0; i < n; i++)
        if (still_live(all[i]) && all[i]->fDestroyTimer) {
            destroy_now(all[i]);
            any = true;
        }
    return any;
}

bool ProxyIsFailureCode(int32_t code) {
    code &= ~0x8000;
    return (code >= 5 && code <= 8) || code == 18 || code == 26 || (code >= 28 && code <= 38) ||
           code == 407;
}

void ProxyClearFailures(int32_t bearer) {
    Locked locked;
    for (int32_t i = 0; i < gProxyCount; i++)
        if (NqNetProxyBearer(gProxies[i]->fMethods->GetBearer(gProxies[i])) == bearer)
            gProxies[i]->fLastFailure = 0;
}

NqMID* ProxyGetStartPage(NqNetProxyInstance* proxy) {
    if (!proxy) return nullptr;
    NqMID* page = param_mid(proxy, 0);
    return page ? page : param_mid(proxy, 1);
}

NqMID* ProxyGetHomePage(NqNetProxyInstance* proxy) {
    if (NqMID* page = config_mid("browser:homepage")) return page;
    if (NqMID* page = ProxyGetStartPage(proxy)) return page;
    return config_mid("phone:homepage");
}

NqMID* ProxyGetTrustedDomain(NqNetProxyInstance* proxy) {
    if (NqMID* domain = config_mid("browser:domain.trusted")) return domain;
    return param_mid(proxy, 8);
}

bool ProxyIsTrusted(NqNetProxyInstance* proxy) {
    if (!proxy || !proxy->fMethods->GetParam) return false;
    char flag[2] = {};
    int32_t length = sizeof flag;
    return proxy->fMethods->GetParam(proxy, 7, flag, &length) && flag[0] == 't';
}

void ProxyModuleStart() {
    Locked locked;
    gStopping = false;
    gDisabled = false;
    gConfigured = config_present();
    ProxyReleaseMaps();
}

void ProxyModuleStop() {
    Locked locked;
    gStopping = true;
    ProxyForgetDefault();
    ProxyCollect();
    while (gProxyCount > 0) {
        NqNetProxyInstance* proxy = gProxies[gProxyCount - 1];
        ProxyNotifyStatus(proxy, kProxyNotUsable);
        destroy_now(proxy);
        if (gProxyCount > 0 && gProxies[gProxyCount - 1] == proxy) ProxyFreeBase(proxy);
    }
    ProxyReleaseMaps();
}

bool ProxyModuleStopping() {
    return gStopping;
}

bool ProxyModuleDisabled() {
    return gDisabled;
}

void ProxyDisableAll() {
    Locked locked;
    gDisabled = true;
    ReqManProxiesDisabled();
    NqNetProxyInstance* all[kMostProxies];
    int32_t n = snapshot(all);
    for (int32_t i = 0; i < n; i++) {
        if (!still_live(all[i])) continue;
        if (all[i]->fKind == 2)
            ProxyNotifyStatus(all[i], kProxyIdle);
        else
            all[i]->fMethods->Reload(all[i]);
    }
}

void ProxyEnableAll(bool configured) {
    Locked locked;
    gConfigured = configured;
    gDisabled = false;
    NqNetProxyInstance* all[kMostProxies];
    int32_t n = snapshot(all);
    for (int32_t i = 0; i < n; i++)
        if (still_live(all[i]) && all[i]->fKind == 2) {
            if (configured) ProxyFillShell(all[i]);
            ProxyStatusChanged(all[i], configured ? all[i]->fMethods->GetState(all[i])
                                                  : int32_t(kProxyActivating));
        }
    ReqManProxiesEnabled(configured);
}

bool ProxiesConfigured() {
    Locked locked;
    if (!gConfigured && config_present()) {
        gConfigured = true;
        ProxyDisableAll();
        ProxyEnableAll(true);
    }
    return gConfigured;
}

void ProxyRefreshAll() {
    Locked locked;
    ProxyForgetDefault();
    ProxyReleaseMaps(); // built again from the new configuration on the next selection
    NqNetProxyInstance* all[kMostProxies];
    int32_t n = snapshot(all);
    for (int32_t i = 0; i < n; i++) {
        NqNetProxyInstance* proxy = all[i];
        if (!still_live(proxy)) continue;
        if (proxy->fKind == 1) {
            NqMidUnref(proxy->fCriteria);
            proxy->fCriteria = nullptr;
            proxy->fKind = 0;
        }
        if (proxy->fDestroyTimer)
            destroy_now(proxy);
        else
            proxy->fMethods->Reload(proxy);
    }
    ProxiesConfigured();
}
