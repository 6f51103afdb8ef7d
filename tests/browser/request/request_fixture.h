// The request manager on the network layer's fixture: the request-manager sink and the network
// timer started, the clock the test's, and recording proxies that implement the 27 operations
// (a state each, a log of the calls that move requests).
#pragma once

#include <string>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/net/net_layer_fixture.h"

struct RecProxy {
    NqNetProxyInstance base;
    char name;
    int32_t state;
    uint32_t bearer;
    bool accepts;
    int32_t conflict; // NapConflict's answer
    int32_t destroyed;
};

// Every proxy's calls, in order ("A start 3;" with the action's tag).
inline std::string& proxy_log() {
    static std::string log;
    return log;
}

inline RecProxy* rec(NqNetProxyInstance* p) {
    return reinterpret_cast<RecProxy*>(p);
}

// The tag an action carries: its requesterMID holds a one-character text.
inline char tag_of(NqMID* action) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    char t =
        a->requesterMID ? *static_cast<char*>(NqMidGetPtr(word_ptr<NqMID>(a->requesterMID))) : '?';
    NqMidUnlock(action);
    return t;
}

inline void log_call(NqNetProxyInstance* p, const char* what, NqMID* action) {
    proxy_log() += rec(p)->name;
    proxy_log() += ' ';
    proxy_log() += what;
    if (action) {
        proxy_log() += ' ';
        proxy_log() += tag_of(action);
    }
    proxy_log() += ';';
}

namespace rec_ops {
inline int32_t state(NqNetProxyInstance* p) {
    return rec(p)->state;
}
inline uint32_t bearer(NqNetProxyInstance* p) {
    return rec(p)->bearer;
}
inline int32_t zero(NqNetProxyInstance*) {
    return 0;
}
inline int32_t route(NqNetProxyInstance*, const char*) {
    return 2;
}
inline int32_t describe(NqNetProxyInstance*, char*, int32_t) {
    return 0;
}
inline bool get_param(NqNetProxyInstance*, int32_t, void*, int32_t*) {
    return false;
}
inline bool set_param(NqNetProxyInstance*, int32_t, const char*) {
    return false;
}
// Parameter 0, the start page: "http://home.test/start#top".
inline bool get_param_mid(NqNetProxyInstance*, int32_t index, NqMID** value) {
    if (index != 0) return false;
    *value = NqMidFromCString("http://home.test/start#top", 4);
    return true;
}
inline void auth(NqNetProxyInstance*, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
}
inline bool challenge(NqNetProxyInstance* p, NqMID*) {
    log_call(p, "challenge", nullptr);
    return true;
}
inline void credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}
inline void activate(NqNetProxyInstance* p) {
    log_call(p, "activate", nullptr);
}
inline void reload(NqNetProxyInstance* p) {
    log_call(p, "reload", nullptr);
}
inline void disconnect(NqNetProxyInstance*) {}
inline int32_t failed(NqNetProxyInstance*, NqMID*, int32_t) {
    return 0;
}
inline bool can_accept(NqNetProxyInstance* p, NqMID*) {
    return rec(p)->accepts;
}
inline void start(NqNetProxyInstance* p, NqMID* a) {
    log_call(p, "start", a);
}
inline void cancel(NqNetProxyInstance* p, NqMID* a) {
    log_call(p, "cancel", a);
}
inline bool usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}
inline void end(NqNetProxyInstance* p, NqMID* a) {
    log_call(p, "end", a);
}
inline void destroy(NqNetProxyInstance* p) {
    rec(p)->destroyed++;
    ProxyFreeBase(p);
}
inline void push_reply(NqNetProxyInstance*, uint32_t, int32_t) {}
inline int32_t nap_conflict(NqNetProxyInstance* p, int32_t, int32_t) {
    return rec(p)->conflict;
}
} // namespace rec_ops

inline const NqNetProxyMethods kRecMethods = {
    rec_ops::state,   rec_ops::bearer,     rec_ops::zero,         rec_ops::route,
    rec_ops::zero,    rec_ops::zero,       rec_ops::zero,         rec_ops::describe,
    rec_ops::zero,    rec_ops::get_param,  rec_ops::set_param,    rec_ops::get_param_mid,
    rec_ops::auth,    rec_ops::challenge,  rec_ops::credentials,  rec_ops::activate,
    rec_ops::reload,  rec_ops::disconnect, rec_ops::failed,       rec_ops::can_accept,
    rec_ops::start,   rec_ops::cancel,     rec_ops::usable,       rec_ops::end,
    rec_ops::destroy, rec_ops::push_reply, rec_ops::nap_conflict,
};

// Static storage: proxy objects lie below 4 GB like the fixed tables of the real kinds.
inline RecProxy gRecProxies[6];

// A proxy made fresh for the test, named 'A', 'B', ... by its slot.
inline NqNetProxyInstance* rec_proxy(int32_t slot, int32_t state, bool accepts = true) {
    RecProxy& r = gRecProxies[slot];
    ProxyInitBase(&r.base, &kRecMethods);
    r.name = char('A' + slot);
    r.state = state;
    r.bearer = uint32_t(slot + 1);
    r.accepts = accepts;
    r.conflict = 0;
    r.destroyed = 0;
    return &r.base;
}

// Sets the state and tells the listeners, as a proxy of a real kind does.
inline void set_state(NqNetProxyInstance* p, int32_t state) {
    rec(p)->state = state;
    ProxyStatusChanged(p, state);
}

// The consumers' log: "t end 25;" per call, with the action's tag.
inline std::string& consumer_log() {
    static std::string log;
    return log;
}

class RequestSuite : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        proxy_log().clear();
        consumer_log().clear();
        NetTimerInit();
        ProxyModuleStart();
        ReqManSinkStart();
    }
    void TearDown() override {
        ReqManSinkStop();
        drain();
        ProxyModuleStop();
        NetTimerStop();
        NetSuite::TearDown();
    }
    // A new action record: URL, tag (its requester text), proxy, foreground or not.
    static RequestAction record(const char* url, char tag, NqNetProxyInstance* proxy,
                                bool foreground) {
        RequestAction r{};
        r.request.urlMID = ptr_word(NqMidFromCString(url, 4));
        char text[2] = {tag, 0};
        r.requesterMID = ptr_word(NqMidFromCString(text, 4));
        r.proxy = ptr_word(proxy);
        r.controlFlags = foreground ? kReqForeground : 0;
        return r;
    }
    NqMID* start(char tag, NqNetProxyInstance* proxy, bool foreground,
                 const RequestStreamTable* stream = nullptr, uint32_t yieldHook = 0) {
        RequestAction r = record("http://a.test/", tag, proxy, foreground);
        r.stream = ptr_word(stream);
        r.request.yieldHook = yieldHook;
        return RequestStart(&r);
    }
    // What the proxy does when its request completes: ends it on the manager.
    static void finish(NqMID* action) {
        RequestFinished(action, RequestGetProxy(action));
        RequestRelease(action); // the queue's reference
    }
    std::string take_proxy_log() {
        std::string s = proxy_log();
        proxy_log().clear();
        return s;
    }
};
#include "browser/engine/framework/mime/mime_headers.h"
