// Stand-in of the WSP proxies that a selection makes members of its groups, until that kind is
// built: the least record (the indexes, access point and bearer, the WSP port of the services),
// the same record for the same arguments (none for a physical proxy whose address cannot be
// read), a state of its own (idle), and a log of the requests it is given. Describe says
// "wsp pxlogical..N.pxphysical..M PORT" ("wsps" secure), then " over (BEARER, ACCESS POINT)".
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_proxy_members.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct Member {
    NqNetProxyInstance header;
    bool secure; // WSP over WTLS
    int32_t logical, physical, accessPoint, bearer;
    uint16_t port;
    int32_t state;
    std::string* log;
};

constexpr int32_t kMembers = 10;
Member gMembers[kMembers];
extern const NqNetProxyMethods kMemberMethods;

Member* mem(NqNetProxyInstance* p) {
    return reinterpret_cast<Member*>(p);
}

void note(NqNetProxyInstance* p, const char* what) {
    if (!mem(p)->log) mem(p)->log = new std::string;
    *mem(p)->log += what;
    *mem(p)->log += ';';
}

int32_t m_state(NqNetProxyInstance* p) {
    return mem(p)->state;
}
uint32_t m_bearer(NqNetProxyInstance* p) {
    return uint32_t(mem(p)->accessPoint << 8 | mem(p)->bearer);
}
int32_t m_zero(NqNetProxyInstance*) {
    return 0;
}
int32_t m_minus(NqNetProxyInstance*) {
    return -1;
}
int32_t m_logical(NqNetProxyInstance* p) {
    return mem(p)->logical;
}
int32_t m_protocol(NqNetProxyInstance*) {
    return 1;
}
int32_t m_route(NqNetProxyInstance*, const char*) {
    return 2;
}
int32_t m_describe(NqNetProxyInstance* p, char* text, int32_t size) {
    Member* m = mem(p);
    if (!text || size <= 0) return 0;
    int32_t n = snprintf(text, size_t(size), "%s pxlogical..%d.pxphysical..%d %u over (%d, %d)",
                         m->secure ? "wsps" : "wsp", m->logical, m->physical, unsigned(m->port),
                         m->bearer, m->accessPoint);
    return n < 0 ? 0 : n < size ? n : size - 1;
}
bool m_get_param(NqNetProxyInstance* p, int32_t index, void* buffer, int32_t* length) {
    return ProxyGetParam(p, index, buffer, length);
}
bool m_set_param(NqNetProxyInstance* p, int32_t index, const char* text) {
    return ProxySetParam(p, index, text);
}
bool m_get_param_mid(NqNetProxyInstance* p, int32_t index, NqMID** value) {
    return ProxyGetParamMID(p, index, value);
}
void m_auth(NqNetProxyInstance*, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
}
bool m_challenge(NqNetProxyInstance*, NqMID*) {
    return false;
}
void m_credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}
void m_nothing(NqNetProxyInstance*) {}
int32_t m_failed(NqNetProxyInstance* p, NqMID*, int32_t code) {
    char word[24];
    snprintf(word, sizeof word, "failed %d", int(code));
    note(p, word);
    return 0;
}
bool m_accept(NqNetProxyInstance*, NqMID*) {
    return true;
}
void m_start(NqNetProxyInstance* p, NqMID*) {
    note(p, "start");
}
void m_cancel(NqNetProxyInstance* p, NqMID*) {
    note(p, "cancel");
}
bool m_usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}
void m_end(NqNetProxyInstance* p, NqMID*) {
    note(p, "end");
}
void m_destroy(NqNetProxyInstance* p) {
    delete mem(p)->log;
    mem(p)->log = nullptr;
    ProxyFreeBase(p);
}
void m_push_reply(NqNetProxyInstance*, uint32_t, int32_t) {}
int32_t m_conflict(NqNetProxyInstance*, int32_t, int32_t) {
    return 0;
}

const NqNetProxyMethods kMemberMethods = {
    m_state,   m_bearer,    m_zero,        m_route,       m_minus,       m_minus,
    m_logical, m_describe,  m_protocol,    m_get_param,   m_set_param,   m_get_param_mid,
    m_auth,    m_challenge, m_credentials, m_nothing,     m_nothing,     m_nothing,
    m_failed,  m_accept,    m_start,       m_cancel,      m_usable,      m_end,
    m_destroy, m_push_reply, m_conflict,
};

NqNetProxyInstance* find_or_make(const Member& want) {
    ProxyModuleLock();
    for (Member& m : gMembers)
        if (m.header.fRefCnt && m.secure == want.secure &&
            m.logical == want.logical && m.physical == want.physical &&
            m.accessPoint == want.accessPoint && m.bearer == want.bearer && m.port == want.port) {
            ProxyAddRef(&m.header);
            ProxyModuleUnlock();
            return &m.header;
        }
    for (int32_t pass = 0; pass < 2; pass++) {
        for (Member& m : gMembers)
            if (m.header.fRefCnt == 0) {
                if (!ProxyInitBase(&m.header, &kMemberMethods)) break;
                NqNetProxyInstance header = m.header;
                m = want;
                m.header = header;
                m.state = kProxyIdle;
                m.log = nullptr;
                ProxyModuleUnlock();
                return &m.header;
            }
        if (pass == 0 && !ProxyCollect()) break;
    }
    ProxyModuleUnlock();
    return nullptr;
}

// A physical proxy whose address cannot be read gives no member.
bool address_readable(int32_t logical, int32_t physical) {
    ProxyServices services;
    WdpAddress address;
    NqMID* host = nullptr;
    bool ok = ProxyReadPhysical(logical, physical, &services, &address, &host);
    NqMidUnref(host);
    return ok;
}

} // namespace

NqNetProxyInstance* WspProxyCreate(int32_t logical, int32_t physical, int32_t bearer,
                                   int32_t accessPoint, const ProxyServices* services) {
    if (!address_readable(logical, physical)) return nullptr;
    Member want{};
    want.logical = logical;
    want.physical = physical;
    want.accessPoint = accessPoint;
    want.bearer = bearer;
    if (services) {
        want.port = services->wsp;
        want.secure = services->flags & kSvcSecureWsp;
    }
    return find_or_make(want);
}

void proxy_members_set_state(NqNetProxyInstance* proxy, int32_t state) {
    mem(proxy)->state = state;
    ProxyStatusChanged(proxy, state);
}

const char* proxy_members_log(NqNetProxyInstance* proxy) {
    return mem(proxy)->log ? mem(proxy)->log->c_str() : "";
}
