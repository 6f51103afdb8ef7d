// Group proxies (see group_proxy.h): the table of 25 records, member ranking, the member
// choice and fail-over.
#include "browser/engine/framework/net/proxy/group_proxy.h"

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct GroupProxy {
    NqNetProxyInstance header;
    uint8_t fNumProxies;
    uint8_t fCurProxy;
    uint8_t fStarted;
    uint8_t fNumActive;
    NqNetProxyInstance* fProxies[kGroupMembers];
};

GroupProxy gGroupProxies[kGroupProxies];
uint16_t gPriorities[kGroupMembers]; // only while a group is filled

extern const NqNetProxyMethods kGroupMethods;

GroupProxy* gp(NqNetProxyInstance* proxy) {
    return reinterpret_cast<GroupProxy*>(proxy);
}

bool valid(NqNetProxyInstance* proxy) {
    auto* g = gp(proxy);
    return g >= &gGroupProxies[0] && g < &gGroupProxies[kGroupProxies] &&
           proxy->fMethods == &kGroupMethods && proxy->fRefCnt != 0;
}

#define CHECK_GROUP(p, fail)                                                                  \
    if (!NQ_CHECK_MSG(valid(p), "groupProxyValid(proxy)")) return fail

NqNetProxyInstance* current(NqNetProxyInstance* p) {
    return GroupProxyCurrent(p, nullptr);
}

// Whether the action demands a bearer, and which.
bool demanded_bearer(NqMID* action, uint8_t* bearer) {
    if (!action || NqMidGetSize(action) < int32_t(sizeof(RequestAction))) return false;
    auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
    *bearer = a->bearerId;
    return a->controlFlags & kReqBearerP;
}

RequestAction* record_of(NqMID* action) {
    if (!action || NqMidGetSize(action) < int32_t(sizeof(RequestAction))) return nullptr;
    return static_cast<RequestAction*>(NqMidGetPtr(action));
}

// The member choice: a connected current member stays; else the member that failed longest
// ago, ties to the readier one, then to the better-ranked one.
void select_member(GroupProxy* g, NqMID* action) {
    if (!NQ_CHECK_MSG(g->fNumProxies != 0, "group->fNumProxies != 0")) return;
    uint32_t now = DevGetMilliseconds();
    uint8_t bearer = 0;
    bool demand = demanded_bearer(action, &bearer);
    NqNetProxyInstance* cur = g->fProxies[g->fCurProxy];
    int32_t best = -1;
    uint32_t bestTime = now;
    int32_t bestState = 0;
    if ((!demand || NqNetProxyBearer(cur->fMethods->GetBearer(cur)) == bearer) &&
        cur->fMethods->GetState(cur) == kProxyConnected) {
        best = g->fCurProxy;
        bestTime = cur->fLastFailure;
        bestState = kProxyConnected;
    }
    for (int32_t i = 0; i < g->fNumProxies; i++) {
        if (i == best) continue;
        NqNetProxyInstance* m = g->fProxies[i];
        if (demand && NqNetProxyBearer(m->fMethods->GetBearer(m)) != bearer) continue;
        if (m->fLastFailure > bestTime) continue;
        int32_t state = m->fMethods->GetState(m);
        if (state == kProxyUnavailable) continue;
        if (m->fLastFailure < bestTime || state > bestState) {
            best = i;
            bestTime = m->fLastFailure;
            bestState = state;
        }
    }
    if (best >= 0 && best != g->fCurProxy) {
        g->fCurProxy = uint8_t(best);
        ProxyStatusChanged(&g->header, bestState);
    }
}

int32_t g_state(NqNetProxyInstance* p) {
    CHECK_GROUP(p, kProxyNotUsable);
    NqNetProxyInstance* m = current(p);
    if (!m) return ProxyModuleDisabled() ? kProxyIdle : kProxyActivating;
    return m->fMethods->GetState(m);
}
uint32_t g_bearer(NqNetProxyInstance* p) {
    CHECK_GROUP(p, 0);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetBearer(m) : 0;
}
int32_t g_security(NqNetProxyInstance* p) {
    CHECK_GROUP(p, 0);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetSecurity(m) : 0;
}
int32_t g_route(NqNetProxyInstance* p, const char* host) {
    CHECK_GROUP(p, 2);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->QuerySecureRoute(m, host) : 2;
}
int32_t g_size_limit(NqNetProxyInstance* p) {
    CHECK_GROUP(p, -1);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetMessageSizeLimit(m) : -1;
}
int32_t g_pdu(NqNetProxyInstance* p) {
    CHECK_GROUP(p, -1);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetMaxPduSize(m) : -1;
}
int32_t g_logical(NqNetProxyInstance* p) {
    CHECK_GROUP(p, -1);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetLogicalIndex(m) : -1;
}
int32_t g_describe(NqNetProxyInstance* p, char* text, int32_t size) {
    CHECK_GROUP(p, 0);
    if (!text || size <= 0) return 0;
    GroupProxy* g = gp(p);
    int32_t at = 0;
    auto room = [&] { return size - at > 0 ? size - at : 0; };
    auto add = [&](int32_t n) { at = n < 0 ? at : (at + n < size ? at + n : size - 1); };
    text[0] = 0;
    if (!g->fNumProxies) {
        add(snprintf(text, size_t(size), "shell proxy %p\n", static_cast<void*>(p)));
        return at;
    }
    add(snprintf(text, size_t(size), "group %p:", static_cast<void*>(p)));
    for (int32_t i = 0; i < g->fNumProxies && room() > 1; i++) {
        add(snprintf(text + at, size_t(room()), "\n %s", i == g->fCurProxy ? "*" : ""));
        if (room() <= 1) break;
        NqNetProxyInstance* m = g->fProxies[i];
        add(m->fMethods->Describe(m, text + at, room()));
    }
    text[at] = 0;
    return at;
}
int32_t g_protocol(NqNetProxyInstance* p) {
    CHECK_GROUP(p, 0);
    NqNetProxyInstance* m = current(p);
    return m ? m->fMethods->GetProtocol(m) : 0;
}
bool g_get_param(NqNetProxyInstance* p, int32_t index, void* buffer, int32_t* length) {
    CHECK_GROUP(p, false);
    if (index == 9) return ProxyGetParam(p, index, buffer, length);
    if (GroupProxyEmpty(p)) return false;
    NqNetProxyInstance* m = index <= 1 ? gp(p)->fProxies[0] : current(p);
    return m && m->fMethods->GetParam(m, index, buffer, length);
}
bool g_set_param(NqNetProxyInstance* p, int32_t index, const char* text) {
    CHECK_GROUP(p, false);
    if (GroupProxyEmpty(p)) return false;
    NqNetProxyInstance* m = current(p);
    return m && m->fMethods->SetParam(m, index, text);
}
bool g_get_param_mid(NqNetProxyInstance* p, int32_t index, NqMID** value) {
    CHECK_GROUP(p, false);
    if (index == 9) return ProxyGetParamMID(p, index, value);
    if (GroupProxyEmpty(p)) return false;
    NqNetProxyInstance* m = index <= 1 ? gp(p)->fProxies[0] : current(p);
    return m && m->fMethods->GetParamMID(m, index, value);
}
void g_auth(NqNetProxyInstance* p, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
    CHECK_GROUP(p, );
    NqNetProxyInstance* m = current(p);
    if (m) m->fMethods->GetProxyAuth(m, a, u, w);
}
bool g_challenge(NqNetProxyInstance* p, NqMID* headers) {
    CHECK_GROUP(p, false);
    NqNetProxyInstance* m = current(p);
    return m && m->fMethods->SetProxyAuthChallenge(m, headers);
}
void g_credentials(NqNetProxyInstance* p, NqMID* user, NqMID* password) {
    CHECK_GROUP(p, );
    NqNetProxyInstance* m = current(p);
    if (m) m->fMethods->SetProxyCredentials(m, user, password);
}
void g_activate(NqNetProxyInstance* p) {
    CHECK_GROUP(p, );
    NqNetProxyInstance* m = current(p);
    if (m) m->fMethods->Activate(m);
}
void g_reload(NqNetProxyInstance* p) {
    CHECK_GROUP(p, );
    gp(p)->fCurProxy = 0;
}
void g_disconnect(NqNetProxyInstance* p) {
    CHECK_GROUP(p, );
    NqNetProxyInstance* m = current(p);
    if (m) m->fMethods->Disconnect(m);
}

// Fail-over: the request walks through the members once, retried on each newly chosen member
// until the choice comes back to the member it first tried.
int32_t g_failed(NqNetProxyInstance* p, NqMID* action, int32_t code) {
    CHECK_GROUP(p, 0);
    GroupProxy* g = gp(p);
    if (!g->fNumProxies) return 0;
    NqNetProxyInstance* cur = g->fProxies[g->fCurProxy];
    if (int32_t answer = cur->fMethods->RequestFailed(cur, action, code)) return answer;
    RequestAction* a = record_of(action);
    if (g->fNumActive == 1 && ProxyIsFailureCode(code)) {
        int32_t old = g->fCurProxy;
        cur->fLastFailure = DevGetMilliseconds();
        select_member(g, action);
        uint8_t mark = a ? a->failoverMark : 0;
        bool held = a && (a->controlOptions & 0x10);
        if (mark != old + 1 && !held && mark != g->fCurProxy + 1) {
            if (a && !mark) a->failoverMark = uint8_t(old + 1);
            if (g->fCurProxy != old) return 1;
        }
    }
    if ((code & ~0x8000) != 9 && a) a->failoverMark = 0;
    return 0;
}
bool g_can_accept(NqNetProxyInstance* p, NqMID* action) {
    CHECK_GROUP(p, false);
    NqNetProxyInstance* m = current(p);
    if (!m) return !ProxyModuleDisabled();
    uint8_t bearer = 0;
    if (demanded_bearer(action, &bearer) && NqNetProxyBearer(m->fMethods->GetBearer(m)) != bearer)
        return false;
    return m->fMethods->CanAccept(m, action);
}
void g_start(NqNetProxyInstance* p, NqMID* action) {
    CHECK_GROUP(p, );
    GroupProxy* g = gp(p);
    NqNetProxyInstance* m = GroupProxyCurrent(p, action);
    if (!m && ProxiesConfigured()) m = GroupProxyCurrent(p, action);
    g->fNumActive++;
    g->fStarted = g->fCurProxy;
    if (!m) {
        RequestDeliverFailure(action, kReqNoConfig);
        return;
    }
    m->fMethods->StartRequest(m, action);
}
NqNetProxyInstance* started(NqNetProxyInstance* p) {
    GroupProxy* g = gp(p);
    return g->fNumProxies && g->fStarted < g->fNumProxies ? g->fProxies[g->fStarted] : nullptr;
}
void g_cancel(NqNetProxyInstance* p, NqMID* action) {
    CHECK_GROUP(p, );
    if (NqNetProxyInstance* m = started(p)) m->fMethods->CancelRequest(m, action);
}
bool g_usable(NqNetProxyInstance* p, NqMID* action, uint32_t options) {
    CHECK_GROUP(p, false);
    NqNetProxyInstance* m = started(p);
    return !m || m->fMethods->UsableForRequests(m, action, options);
}
void g_end(NqNetProxyInstance* p, NqMID* action) {
    CHECK_GROUP(p, );
    GroupProxy* g = gp(p);
    if (NqNetProxyInstance* m = started(p)) m->fMethods->EndRequest(m, action);
    if (NQ_CHECK_MSG(g->fNumActive != 0, "gproxy->fNumActive != 0")) g->fNumActive--;
}
void g_destroy(NqNetProxyInstance* p) {
    GroupProxy* g = gp(p);
    if (!NQ_CHECK_MSG(g >= &gGroupProxies[0] && g < &gGroupProxies[kGroupProxies],
                      "gproxy >= &gGroupProxies[0] && gproxy <= "
                      "&gGroupProxies[KLVN_PUBLIC_NUM_GROUP_PROXIES]"))
        return;
    int32_t n = g->fNumProxies;
    NqNetProxyInstance* members[kGroupMembers];
    memcpy(members, g->fProxies, sizeof members);
    g->fNumProxies = 0;
    for (int32_t i = 0; i < n; i++)
        ProxyRelease(members[i]);
    ProxyFreeBase(p);
}
void g_push_reply(NqNetProxyInstance* p, uint32_t transaction, int32_t outcome) {
    CHECK_GROUP(p, );
    NqNetProxyInstance* m = current(p);
    if (m) m->fMethods->PushReply(m, transaction, outcome);
}
int32_t g_nap_conflict(NqNetProxyInstance*, int32_t, int32_t) {
    return 0;
}

const NqNetProxyMethods kGroupMethods = {
    g_state,    g_bearer,    g_security,     g_route,      g_size_limit,   g_pdu,
    g_logical,  g_describe,  g_protocol,     g_get_param,  g_set_param,    g_get_param_mid,
    g_auth,     g_challenge, g_credentials,  g_activate,   g_reload,       g_disconnect,
    g_failed,   g_can_accept, g_start,       g_cancel,     g_usable,       g_end,
    g_destroy,  g_push_reply, g_nap_conflict,
};

bool same_members(const GroupProxy* a, const GroupProxy* b) {
    if (a->fNumProxies != b->fNumProxies) return false;
    for (int32_t i = 0; i < a->fNumProxies; i++)
        if (a->fProxies[i] != b->fProxies[i]) return false;
    return true;
}

void release_members(GroupProxy* g) {
    int32_t n = g->fNumProxies;
    g->fNumProxies = 0;
    for (int32_t i = 0; i < n; i++)
        ProxyRelease(g->fProxies[i]);
}

} // namespace

bool GroupProxyIsGroup(NqNetProxyInstance* proxy) {
    return proxy && valid(proxy);
}

bool GroupProxyAnyFree() {
    for (GroupProxy& g : gGroupProxies)
        if (g.header.fRefCnt == 0) return true;
    return false;
}

NqNetProxyInstance* GroupProxyAlloc() {
    ProxyModuleLock();
    for (int32_t pass = 0; pass < 2; pass++) {
        for (GroupProxy& g : gGroupProxies)
            if (g.header.fRefCnt == 0) {
                memset(&g, 0, sizeof g);
                memset(gPriorities, 0, sizeof gPriorities);
                ProxyModuleUnlock();
                return &g.header;
            }
        if (pass == 0 && !ProxyCollect()) break;
    }
    ProxyModuleUnlock();
    return nullptr;
}

void GroupProxyAddMember(NqNetProxyInstance* group, NqNetProxyInstance* proxy, uint16_t priority) {
    GroupProxy* g = gp(group);
    if (!proxy) return;
    if (g->fNumProxies == 0) memset(gPriorities, 0, sizeof gPriorities); // a group begins
    int32_t at = 0;
    while (at < g->fNumProxies && gPriorities[at] >= priority)
        at++;
    if (g->fNumProxies == kGroupMembers) {
        if (at == kGroupMembers) { // would go last
            ProxyRelease(proxy);
            return;
        }
        ProxyRelease(g->fProxies[kGroupMembers - 1]);
        g->fNumProxies--;
    }
    for (int32_t i = g->fNumProxies; i > at; i--) {
        g->fProxies[i] = g->fProxies[i - 1];
        gPriorities[i] = gPriorities[i - 1];
    }
    g->fProxies[at] = proxy;
    gPriorities[at] = priority;
    g->fNumProxies++;
}

NqNetProxyInstance* GroupProxyDedupe(NqNetProxyInstance* group) {
    ProxyModuleLock();
    GroupProxy* g = gp(group);
    NqNetProxyInstance* result = nullptr;
    if (g->fNumProxies == 1) {
        result = g->fProxies[0]; // the group's reference is the caller's now
        g->fNumProxies = 0;
    } else if (g->fNumProxies > 1) {
        for (GroupProxy& other : gGroupProxies)
            if (&other != g && other.header.fRefCnt && other.header.fMethods == &kGroupMethods &&
                same_members(&other, g)) {
                result = &other.header;
                ProxyAddRef(result);
                release_members(g);
                break;
            }
        if (!result) {
            NqMID* criteria = group->fCriteria;
            uint32_t kind = group->fKind;
            group->fCriteria = nullptr;
            NqNetProxyInstance* members[kGroupMembers];
            int32_t n = g->fNumProxies;
            memcpy(members, g->fProxies, sizeof members);
            if (!ProxyInitBase(group, &kGroupMethods)) {
                g->fNumProxies = uint8_t(n);
                release_members(g);
                NqMidUnref(criteria);
                ProxyModuleUnlock();
                return nullptr;
            }
            g->fNumProxies = uint8_t(n);
            memcpy(g->fProxies, members, sizeof members);
            group->fCriteria = criteria;
            group->fKind = kind;
            ProxyModuleUnlock();
            return group;
        }
    }
    // The new record stays free; its criteria go to the result.
    if (group->fKind == 1 && result) {
        NqMidUnref(result->fCriteria);
        result->fCriteria = group->fCriteria;
        result->fKind = 1;
    } else {
        NqMidUnref(group->fCriteria);
    }
    group->fCriteria = nullptr;
    group->fKind = 0;
    ProxyModuleUnlock();
    return result;
}

NqNetProxyInstance* GroupProxyGetShell(NqMID* criteria) {
    ProxyModuleLock();
    for (GroupProxy& g : gGroupProxies)
        if (g.header.fRefCnt && g.header.fMethods == &kGroupMethods && g.header.fKind == 2 &&
            g.header.fCriteria && NqMidGetSize(g.header.fCriteria) == NqMidGetSize(criteria) &&
            NqMidEqualsBytes(g.header.fCriteria, NqMidGetPtr(criteria), NqMidGetSize(criteria))) {
            ProxyAddRef(&g.header);
            NqMidUnref(criteria);
            ProxyModuleUnlock();
            return &g.header;
        }
    for (GroupProxy& g : gGroupProxies)
        if (g.header.fRefCnt == 0) {
            memset(&g, 0, sizeof g);
            if (!ProxyInitBase(&g.header, &kGroupMethods)) break;
            g.header.fKind = 2;
            g.header.fCriteria = criteria;
            ProxyModuleUnlock();
            return &g.header;
        }
    NQ_ASSERT_MSG(0, "0 && \"out of group proxies\"");
    NqMidUnref(criteria);
    ProxyModuleUnlock();
    return nullptr;
}

NqNetProxyInstance* GroupProxyCurrent(NqNetProxyInstance* group, NqMID* action) {
    GroupProxy* g = gp(group);
    if (!g->fNumProxies) return nullptr;
    if (g->fNumActive == 0) select_member(g, action);
    return g->fProxies[g->fCurProxy];
}

NqNetProxyInstance* GroupProxyGetCurrent(NqNetProxyInstance* group) {
    if (!GroupProxyIsGroup(group) || !gp(group)->fNumProxies) return nullptr;
    return gp(group)->fProxies[gp(group)->fCurProxy];
}

namespace {
// A record of the table, live or being filled.
bool in_table(NqNetProxyInstance* proxy) {
    auto* g = gp(proxy);
    return g >= &gGroupProxies[0] && g < &gGroupProxies[kGroupProxies];
}
} // namespace

int32_t GroupProxyMemberCount(NqNetProxyInstance* group) {
    return group && in_table(group) ? gp(group)->fNumProxies : 0;
}

NqNetProxyInstance* GroupProxyMember(NqNetProxyInstance* group, int32_t index) {
    if (!group || !in_table(group) || index < 0 || index >= gp(group)->fNumProxies) return nullptr;
    return gp(group)->fProxies[index];
}

bool GroupProxyEmpty(NqNetProxyInstance* group) {
    if (gp(group)->fNumProxies) return false;
    ProxiesConfigured();
    return gp(group)->fNumProxies == 0;
}

void GroupProxyForEach(GroupProxyProc proc, void* data) {
    for (GroupProxy& g : gGroupProxies)
        if (g.header.fRefCnt && g.header.fMethods == &kGroupMethods && !proc(&g.header, data))
            return;
}

void GroupProxyNotifyMember(NqNetProxyInstance* member, int32_t state) {
    for (GroupProxy& g : gGroupProxies) {
        if (!g.header.fRefCnt || g.header.fMethods != &kGroupMethods) continue;
        for (int32_t j = 0; j < g.fNumProxies; j++) {
            if (g.fProxies[j] != member) continue;
            if (g_state(&g.header) == state)
                ProxyNotifyStatus(&g.header, state);
            else
                NQ_ASSERT_MSG(j != g.fCurProxy, "j != gproxy->fCurProxy");
        }
    }
}

void GroupProxyClearAll() {
    memset(gGroupProxies, 0, sizeof gGroupProxies);
}

void GroupProxyDestroyAll() {
    for (GroupProxy& g : gGroupProxies)
        if (g.header.fRefCnt && g.header.fMethods == &kGroupMethods) {
            ProxyNotifyStatus(&g.header, kProxyNotUsable);
            g_destroy(&g.header);
        }
}
